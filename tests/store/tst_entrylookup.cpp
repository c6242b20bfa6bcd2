// The command line's lookup of one entry by a scan of the file's bytes: it
// finds what the catalogue finds, on files where the two could part ways.
#include "store/Catalogue.h"
#include "store/EntryLookup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentora::store;

namespace {

// Code page 932: 海=8A 43, ソ=83 5C (its second byte is "\"), ﾃ=C3, ｩ=A9.
const QByteArray kUmiCp932("\x8A\x43", 2);
const QByteArray kSoCp932("\x83\x5C", 2);

QByteArray Utf16(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return out;
}

QString Describe(const std::optional<Entry> &e)
{
    if (!e)
        return QStringLiteral("(none)");
    return e->key + u'|' + e->title + u'|' + e->comment + u'|' + QString::number(e->position) + u'|'
        + e->path;
}

} // namespace

class TestEntryLookup : public QObject {
    Q_OBJECT

private slots:
    void agreesWithTheCatalogue_data();
    void agreesWithTheCatalogue();
};

void TestEntryLookup::agreesWithTheCatalogue_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("expectFirst"); // what the first path finds: "title"; empty: nothing

    const QStringList ab{"/p/a.bmp", "/p/b.bmp", "/p/c.bmp", "/p/a.bm", "/p/"};
    QTest::newRow("LF") << QByteArray("[BitMapDB]\n/p/a.bmp=A,c,1\n/p/b.bmp=B,,2\n") << ab << "A";
    QTest::newRow("CR LF") << QByteArray("[BitMapDB]\r\n/p/a.bmp=A,c,1\r\n/p/b.bmp=B,,2\r\n") << ab
                           << "A";
    QTest::newRow("CR only") << QByteArray("[BitMapDB]\r/p/a.bmp=A,c,1\r/p/b.bmp=B,,2") << ab
                             << "A";
    QTest::newRow("no line end at all") << QByteArray("[BitMapDB]") << ab << "";
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[BitMapDB]\n/p/a.bmp=A,,1\n") << ab
                                << "A";
    QTest::newRow("UTF-16") << Utf16(
        QStringLiteral("[BitMapDB]\r\n/p/a.bmp=海,,1\r\n/p/海.bmp=U,,2\r\n"))
                            << QStringList{"/p/a.bmp", "/p/海.bmp", "/p/b.bmp"} << "海";
    QTest::newRow("header in small letters, blanks around the key")
        << QByteArray("[bitmapdb]\n /p/a.bmp =A,,1\n/p/a.bmp=Exact,,2\n") << ab << "Exact";
    QTest::newRow("header with a trailing blank")
        << QByteArray("[BitMapDB] \n/p/a.bmp=A,,1\n[BitMapDB]\n/p/b.bmp=B,,1\n")
        << QStringList{"/p/b.bmp", "/p/a.bmp"} << "B";
    QTest::newRow("no header") << QByteArray("/p/a.bmp=A,,1\n") << ab << "";
    QTest::newRow("after [System] the scan ends")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,,1\n[System]\n/p/b.bmp=B,,1\n")
        << QStringList{"/p/b.bmp", "/p/a.bmp"} << "";
    QTest::newRow("[System] first, another section between")
        << QByteArray("[System]\nListWidth=10\n[BitMapDB]\n/p/a.bmp=A,,1\n[Other]\n/p/b.bmp=B,,2\n")
        << QStringList{"/p/b.bmp", "/p/a.bmp"} << "B";
    QTest::newRow("the first of two lines for one file")
        << QByteArray("[BitMapDB]\n/p/a.bmp=First,,1\n/p/a.bmp=Second,,2\n") << ab << "First";
    QTest::newRow("lines that are no entry") << QByteArray(
        "[BitMapDB]\n/p/a.bmp\n/p/a.bmp=NoComma\n\n   \n;/p/a.bmp=C,,1\n/p/a.bmp=A,,1\n")
                                             << QStringList{"/p/a.bmp", ";/p/a.bmp"} << "A";
    QTest::newRow("letter case: the real path decides") << QByteArray(
        "[BitMapDB]\n/p/sea.bmp=Upper,,1,/p/Sea.bmp\n/p/sea.bmp=Lower,,2\n/p/SEA.bmp=Hand,,1\n")
                                                        << QStringList{"/p/Sea.bmp", "/p/sea.bmp",
                                                                       "/p/SEA.bmp", "/p/sEa.bmp"}
                                                        << "Upper";
    QTest::newRow("escaped key") << QByteArray(
        "[BitMapDB]\n/p/a%2cb%3d%25.bmp=Esc,,2\n/p/x,y.bmp=Hand,,1\n")
                                 << QStringList{"/p/a,b=%.bmp", "/p/x,y.bmp", "/p/a%2cb%3d%25.bmp"}
                                 << "Esc";
    QTest::newRow("one path inside another") << QByteArray(
        "[BitMapDB]\n/p/a.bmp.bak=Bak,,1,/p/a.bmp.bak\n/q/p/a.bmp=Q,,1\n/p/a.bmp=A,,2\n")
                                             << ab << "A";
    QTest::newRow("code page 932") << QByteArray("[BitMapDB]\r\n/p/") + kUmiCp932
            + ".bmp=" + kUmiCp932 + ",,1\r\n/p/" + kSoCp932 + ".bmp=So,,2\r\n"
                                   << QStringList{"/p/海.bmp", "/p/ソ.bmp", "/p/ソ\\.bmp"} << "海";
    QTest::newRow("code page 932 beside UTF-8 lines")
        << QByteArray("[BitMapDB]\n/p/") + kUmiCp932 + ".bmp=Old,,1\n"
            + QString("/p/山.bmp=山,,2\n").toUtf8()
        << QStringList{"/p/山.bmp", "/p/海.bmp"} << "山";
    // "é" in UTF-8 is C3 A9, which code page 932 reads as two half-width
    // katakana: UTF-8 in a UTF-8 file, katakana in a code page 932 one.
    QTest::newRow("UTF-8 that could be katakana, in a UTF-8 file")
        << QString("[BitMapDB]\n/p/café.bmp=Café,,1\n/p/山.bmp=山,,2\n").toUtf8()
        << QStringList{"/p/café.bmp", "/p/cafﾃｩ.bmp"} << "Café";
    QTest::newRow("UTF-8 that could be katakana, in a code page 932 file")
        << QString("[BitMapDB]\n/p/café.bmp=Café,,1\n").toUtf8() + "/p/" + kUmiCp932
            + ".bmp=Old,,2\n"
        << QStringList{"/p/cafﾃｩ.bmp", "/p/café.bmp", "/p/海.bmp"} << "Caf\uFF83\uFF69";
    QTest::newRow("bytes that are neither")
        << QByteArray("[BitMapDB]\n/p/\xFF\xFE.bmp=Bad,,1\n/p/a.bmp=A,,2\n")
        << QStringList{"/p/a.bmp", "/p/\uFFFD.bmp"} << "A";
}

void TestEntryLookup::agreesWithTheCatalogue()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, paths);
    QFETCH(QString, expectFirst);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("ZENTORA.INI"));
    QFile out(name);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    out.close();
    const Catalogue::Opened opened = Catalogue::open(name);
    QVERIFY(opened.error.isEmpty());
    const Catalogue &catalogue = opened.catalogue;

    for (const QString &path : paths) {
        const std::optional<int> index = catalogue.indexOfPath(path);
        const std::optional<Entry> inCatalogue
            = index ? std::optional(catalogue.entry(*index)) : std::nullopt;
        const std::optional<Entry> lookedUp = lookUpEntry(file, path);
        if (Describe(lookedUp) != Describe(inCatalogue))
            QFAIL(qPrintable(path + QStringLiteral(": the lookup finds ") + Describe(lookedUp)
                             + QStringLiteral(", the catalogue ") + Describe(inCatalogue)));
    }
    // And it finds what a reader of the file expects, so that agreeing on
    // nothing at all cannot pass.
    const std::optional<Entry> first = lookUpEntry(file, paths.first());
    QCOMPARE(first ? first->title : QString(), expectFirst);
}

QTEST_GUILESS_MAIN(TestEntryLookup)
#include "tst_entrylookup.moc"
