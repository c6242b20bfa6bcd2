// The catalogue: what the scan of [BitMapDB] loads, how an entry's line is
// read, and that every change touches the entry's own line and nothing else.
#include "store/Catalogue.h"
#include "store/KeyedEntry.h"
#include "store/SafeFile.h"

#include "FifoReaderWatch.h"
#include "SettingsFileFixture.h"
#include "WholeFileReads.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <tuple>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace zentora::store;
using zentora::storetest::readKeyedEntry;

namespace {

// Code page 932 bytes, spelled out so the fixtures need no codec:
// 海=8A 43, 夏=89 C4, の=82 CC, 写=8E CA, 真=90 5E, ソ=83 5C, 山=8E 52.
const QByteArray kUmiCp932("\x8A\x43", 2);
const QByteArray kSummerPhotoCp932("\x89\xC4\x82\xCC\x8E\xCA\x90\x5E", 8);

QStringList TitlesOf(const Catalogue &c)
{
    QStringList out;
    for (int i = 0; i < c.size(); ++i)
        out << c.title(i);
    return out;
}

} // namespace

class TestCatalogue : public QObject, private zentora::storetest::SettingsFileFixture {
    Q_OBJECT

private:
    Catalogue load() const
    {
        Catalogue::Opened o = Catalogue::open(m_file);
        if (!o.error.isEmpty())
            qWarning() << o.error;
        return std::move(o.catalogue);
    }

private slots:
    void init() { resetFile(); }

    void scan_data();
    void scan();
    void parseEntryLine_data();
    void parseEntryLine();
    void entryKeys_data();
    void entryKeys();
    void missingFileIsEmptyAndCreatedByFirstChange();

    void deleteRemovesTheChosenOfTwoEqualKeys();
    void registeringNeverTakesAnotherEntrysLine_data();
    void registeringNeverTakesAnotherEntrysLine();
    void newEntriesGoWhereTheScanFindsThem_data();
    void newEntriesGoWhereTheScanFindsThem();
    void entriesAfterAnotherSectionAreChangedInPlace();
    void writesKeepTheBytesOfOtherLines();
    void codePageFileAsksBeforeBecomingUtf8();
    void mixedLinesAreReadEachAsBestTold_data();
    void mixedLinesAreReadEachAsBestTold();
    void utf16FileIsReadAndWrittenAsUtf16();
    void twoWritersKeepEveryEntry();
    void namesDifferingInCaseAreDistinctEntries();
    void readOnlyFileIsAFailedWrite();
    void onlyRegularFilesWithinTheBoundAreRead_data();
    void onlyRegularFilesWithinTheBoundAreRead();
    void keyWithCommaIsOneEntryEverywhere();
    void staleTemporariesAreRemoved();
    void settingsWriteOnlyWhatChanged();
    void changesByAnotherProgramAreKept();
    void windowsCatalogueKeepsEveryByte();
    void systemValuesAreWrittenInOneRewrite();
    void largeCatalogueListsItsFirstRowsFirst_data();
    void largeCatalogueListsItsFirstRowsFirst();
};

void TestCatalogue::scan_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("titles"); // in list order

    QTest::newRow("no database section") << QByteArray("[System]\r\nWidth=1\r\n") << QStringList{};
    QTest::newRow("header in capitals")
        << QByteArray("[BITMAPDB]\r\nc:\\a.bmp=A,x,1\r\n") << QStringList{"A"};
    // Headers as the profile functions take them, which is how the old
    // program wrote them: blanks around the name and text after "]" aside.
    QTest::newRow("header with a trailing blank")
        << QByteArray("[BitMapDB] \r\nc:\\a.bmp=A,x,1\r\n") << QStringList{"A"};
    QTest::newRow("header with blanks inside and text after it")
        << QByteArray(" [ bitmapdb ] old\r\nc:\\a.bmp=A,x,1\r\n[ System ]\r\nb=B,y,2\r\n")
        << QStringList{"A"};
    QTest::newRow("a bracket missing is no header")
        << QByteArray("[BitMapDB\r\nc:\\a.bmp=A,x,1\r\n") << QStringList{};
    QTest::newRow("System after the database ends it")
        << QByteArray("[BitMapDB]\na=A,x,1\n[system]\nb=B,y,2\n") << QStringList{"A"};
    QTest::newRow("System before the database is passed over; other sections are read")
        << QByteArray("[System]\nz=Z,q,1\n[BitMapDB]\na=A,x,1\n[Other]\nb=B,y,2\n")
        << QStringList{"A", "B"};
    QTest::newRow("no comma is skipped, one comma loads")
        << QByteArray("[BitMapDB]\nc:\\a.bmp=T1\nc:\\b.bmp=T2,C\n") << QStringList{"T2"};
    QTest::newRow("no equals is skipped")
        << QByteArray("[BitMapDB]\nc:\\a.bmp,A,x,1\n") << QStringList{};
    QTest::newRow("nothing trimmed")
        << QByteArray("[BitMapDB]\n a = T , c ,1\n") << QStringList{" T "};
    QTest::newRow("duplicates all loaded, in file order")
        << QByteArray("[BitMapDB]\r\nb=Same,1,1\r\na=Same,2,2\r\n") << QStringList{"Same", "Same"};
    QTest::newRow("CR, LF and CR LF mixed; no final line end")
        << QByteArray("[BitMapDB]\ra=C,x,1\nb=B,y,2\r\n\r\nc=A,z,0") << QStringList{"A", "B", "C"};
    QTest::newRow("CR only") << QByteArray("[BitMapDB]\rb=b,,1\ra=A,,1\r") << QStringList{"A", "b"};
    QTest::newRow("sorted without letter case, then with it")
        << QByteArray("[BitMapDB]\n1=beta,,1\n2=Alpha,,1\n3=alpha,,1\n4=ALPHA,,1\n5=Gamma,,1\n")
        << QStringList{"ALPHA", "Alpha", "alpha", "beta", "Gamma"};
    QTest::newRow("semicolon lines are entries")
        << QByteArray("[BitMapDB]\n;a=A,x,1\n") << QStringList{"A"};
    QTest::newRow("second header changes nothing")
        << QByteArray("[BitMapDB]\na=A,,1\n[BitMapDB]\nb=B,,1\n") << QStringList{"A", "B"};
    QTest::newRow("UTF-8 mark before the header")
        << QByteArray("\xEF\xBB\xBF[BitMapDB]\na=\xE6\xB5\xB7,,1\n") << QStringList{"海"};
}

void TestCatalogue::scan()
{
    QFETCH(QByteArray, bytes);
    put(bytes);
    const Catalogue c = load();
    QTEST(TitlesOf(c), "titles");
}

void TestCatalogue::parseEntryLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("fields"); // key|title|comment|position|path

    QTest::newRow("program's own line")
        << "c:\\windows\\umi.bmp=海,夏の写真,2"
        << "c:\\windows\\umi.bmp|海|夏の写真|2|c:\\windows\\umi.bmp";
    QTest::newRow("title up to the first comma after the equals") << "c:\\a.bmp=A=B,x,1"
                                                                  << "c:\\a.bmp|A=B|x|1|c:\\a.bmp";
    QTest::newRow("no position: 0") << "a=T,C"
                                    << "a|T|C|0|a";
    QTest::newRow("only the first digit counts") << "a=T,C,12"
                                                 << "a|T|C|1|a";
    QTest::newRow("blank before the digit") << "a=T,C, 2"
                                            << "a|T|C|0|a";
    QTest::newRow("nothing after the last comma") << "a=T,C,"
                                                  << "a|T|C|0|a";
    QTest::newRow("real path as fourth field") << "/home/u/a.bmp=T,C,1,/home/U/A.bmp"
                                               << "/home/u/a.bmp|T|C|1|/home/U/A.bmp";
    QTest::newRow("real path holding commas") << "/p/a%2cb.bmp=T,,2,/p/A,b.bmp"
                                              << "/p/a%2cb.bmp|T||2|/p/A,b.bmp";
    QTest::newRow("escaped key without real path") << "/p/a%2cb%3dc%25.bmp=T,,2"
                                                   << "/p/a%2cb%3dc%25.bmp|T||2|/p/a,b=c%.bmp";
    QTest::newRow("hand-made key with a comma") << "/p/a,b.bmp=T,c,1"
                                                << "/p/a,b.bmp|T|c|1|/p/a,b.bmp";
}

void TestCatalogue::parseEntryLine()
{
    QFETCH(QString, line);
    const std::optional<Entry> e = zentora::store::parseEntryLine(line);
    QVERIFY(e);
    QTEST(e->key + u'|' + e->title + u'|' + e->comment + u'|' + QString::number(e->position) + u'|'
              + e->path,
          "fields");
}

void TestCatalogue::entryKeys_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("value"); // for title T, comment C, position 1

    QTest::newRow("lower-case path needs no real path") << "/home/u/sea.bmp"
                                                        << "/home/u/sea.bmp"
                                                        << "/home/u/sea.bmp"
                                                        << "T,C,1";
    QTest::newRow("capitals kept in the real path") << "/home/U/Sea.BMP"
                                                    << "/home/u/sea.bmp"
                                                    << "/home/u/sea.bmp"
                                                    << "T,C,1,/home/U/Sea.BMP";
    QTest::newRow("comma, equals and percent escaped") << "/p/a,b=c%d.bmp"
                                                       << "/p/a%2cb%3dc%25d.bmp"
                                                       << "/p/a,b=c%d.bmp"
                                                       << "T,C,1,/p/a,b=c%d.bmp";
    QTest::newRow("an escape-like name stays itself") << "/p/%2c.bmp"
                                                      << "/p/%252c.bmp"
                                                      << "/p/%2c.bmp"
                                                      << "T,C,1,/p/%2c.bmp";
}

void TestCatalogue::entryKeys()
{
    QFETCH(QString, path);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(makeEntryKey(path), key);
    QTEST(keyToDisplayPath(key), "shown");
    QCOMPARE(makeEntryValue(key, "T", "C", 1, path), value);
    const std::optional<Entry> e = zentora::store::parseEntryLine(key + u'=' + value);
    QVERIFY(e);
    QCOMPARE(e->path, path);

    // And through the file: registered, found by its path, read back.
    Catalogue c = load();
    QVERIFY(c.add(path, {"T", "C", Placement::Centred}));
    QCOMPARE(c.indexOfPath(path), std::optional<int>(0));
    QCOMPARE(load().entry(0).path, path);
    QCOMPARE(readKeyedEntry(get(), path).position, 1);
}

void TestCatalogue::missingFileIsEmptyAndCreatedByFirstChange()
{
    m_file = m_dir.filePath(QStringLiteral("new/folder/ZENTORA.INI"));
    Catalogue::Opened o = Catalogue::open(m_file);
    QVERIFY(o.error.isEmpty());
    QCOMPARE(o.catalogue.size(), 0);
    QVERIFY(o.catalogue.add("/p/a.bmp", {"A", "", Placement::AskEachTime}));
    QCOMPARE(get(), QByteArray("[BitMapDB]\n/p/a.bmp=A,,0\n"));
}

void TestCatalogue::deleteRemovesTheChosenOfTwoEqualKeys()
{
    put("[BitMapDB]\n/p/a.bmp=First,c,1\n/p/a.bmp=Second,c,2\n");
    Catalogue c = load();
    QCOMPARE(TitlesOf(c), (QStringList{"First", "Second"}));
    QVERIFY(c.remove(*c.indexOfTitle("Second")));
    QCOMPARE(get(), QByteArray("[BitMapDB]\n/p/a.bmp=First,c,1\n"));
    QCOMPARE(TitlesOf(c), QStringList{"First"});
    QCOMPARE(TitlesOf(load()), QStringList{"First"});

    // And an edit of the second changes the second.
    put("[BitMapDB]\n/p/a.bmp=First,c,1\n/p/a.bmp=Second,c,2\n");
    c = load();
    QVERIFY(c.replace(*c.indexOfTitle("Second"), {"Zweite", "d", Placement::Centred}));
    QCOMPARE(get(), QByteArray("[BitMapDB]\n/p/a.bmp=First,c,1\n/p/a.bmp=Zweite,d,1\n"));
}

void TestCatalogue::registeringNeverTakesAnotherEntrysLine_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("key in other letter case") << QByteArray("[BitMapDB]\n/p/Old.bmp=Old,c,1\n");
    QTest::newRow("key with a tab before the equals")
        << QByteArray("[BitMapDB]\n/p/old.bmp\t=Old,c,1\n");
}

void TestCatalogue::registeringNeverTakesAnotherEntrysLine()
{
    QFETCH(QByteArray, stored);
    put(stored);
    Catalogue c = load();
    QVERIFY(!c.indexOfPath("/p/old.bmp")); // another file as far as the catalogue knows
    QVERIFY(c.add("/p/old.bmp", {"New", "n", Placement::Tiled}));
    QCOMPARE(get(), stored + "/p/old.bmp=New,n,2\n");
    QCOMPARE(TitlesOf(c), (QStringList{"New", "Old"}));
    QCOMPARE(TitlesOf(load()), (QStringList{"New", "Old"}));
}

void TestCatalogue::newEntriesGoWhereTheScanFindsThem_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("header with a trailing blank: the entry goes under it")
        << QByteArray("[BitMapDB] \n/p/a.bmp=A,,1\n")
        << QByteArray("[BitMapDB] \n/p/a.bmp=A,,1\n/p/n.bmp=N,,0\n");
    QTest::newRow("text after the bracket: the entry goes under it")
        << QByteArray("[BitMapDB] old\r\n/p/a.bmp=A,,1")
        << QByteArray("[BitMapDB] old\r\n/p/a.bmp=A,,1\r\n/p/n.bmp=N,,0\r\n");
    QTest::newRow("after the last entry, before the next section")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,,1\n\n[System]\nWidth=1\n")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,,1\n/p/n.bmp=N,,0\n\n[System]\nWidth=1\n");
    QTest::newRow("empty section") << QByteArray("[BitMapDB]\n[Other]\n")
                                   << QByteArray("[BitMapDB]\n/p/n.bmp=N,,0\n[Other]\n");
    QTest::newRow("header as the last line without a line end")
        << QByteArray("[System]\r\n[BitMapDB]")
        << QByteArray("[System]\r\n[BitMapDB]\r\n/p/n.bmp=N,,0\r\n");
    QTest::newRow("System first, the section after it")
        << QByteArray("[System]\nWidth=1\n")
        << QByteArray("[System]\nWidth=1\n[BitMapDB]\n/p/n.bmp=N,,0\n");
}

void TestCatalogue::newEntriesGoWhereTheScanFindsThem()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    put(before);
    Catalogue c = load();
    const int had = c.size();
    QVERIFY(c.add("/p/n.bmp", {"N", "", Placement::AskEachTime}));
    QTEST(get(), "after");
    QCOMPARE(load().size(), had + 1);
    QVERIFY(load().indexOfTitle("N"));
}

void TestCatalogue::entriesAfterAnotherSectionAreChangedInPlace()
{
    const QByteArray file = "[BitMapDB]\n/p/a.bmp=A,,1\n[Other]\nx=1\n/p/b.bmp=B,old,1\n";
    put(file);
    Catalogue c = load();
    QVERIFY(c.replace(*c.indexOfTitle("B"), {"B", "new", Placement::Tiled}));
    QCOMPARE(get(), QByteArray("[BitMapDB]\n/p/a.bmp=A,,1\n[Other]\nx=1\n/p/b.bmp=B,new,2\n"));
    QVERIFY(c.remove(*c.indexOfTitle("B")));
    QCOMPARE(get(), QByteArray("[BitMapDB]\n/p/a.bmp=A,,1\n[Other]\nx=1\n"));
    QCOMPARE(TitlesOf(load()), QStringList{"A"});
}

void TestCatalogue::writesKeepTheBytesOfOtherLines()
{
    // A code page 932 file with a UTF-8 line and a byte that is neither.
    const QByteArray cp932Line = "c:\\umi.bmp=" + kUmiCp932 + "," + kSummerPhotoCp932 + ",2\r\n";
    const QByteArray utf8Line = "/p/u.bmp=\xE5\xB1\xB1,\xE5\xA4\x8F,1\r\n";
    const QByteArray junkLine = "/p/j.bmp=J,\xFF\xFE,1\r\n";
    const QByteArray victim = "/p/v.bmp=V,,1\r\n";
    put("[BitMapDB]\r\n" + cp932Line + utf8Line + junkLine + victim);
    Catalogue c = load();
    QCOMPARE(TitlesOf(c), (QStringList{"J", "V", "山", "海"}));
    QVERIFY(c.remove(*c.indexOfTitle("V")));
    QCOMPARE(get(), "[BitMapDB]\r\n" + cp932Line + utf8Line + junkLine);
    QVERIFY(c.add("/p/w.bmp", {"山", "夏", Placement::Centred})); // code page 932 holds both
    QCOMPARE(get(),
             "[BitMapDB]\r\n" + cp932Line + utf8Line + junkLine
                 + "/p/w.bmp=\x8E\x52,\x89\xC4,1\r\n");
}

void TestCatalogue::codePageFileAsksBeforeBecomingUtf8()
{
    const QByteArray old = "[System]\r\nFontName=\x82\x6C\x82\x72\r\n[BitMapDB]\r\nc:\\umi.bmp="
        + kUmiCp932 + "," + kSummerPhotoCp932 + ",2\r\n/p/u.bmp=\xE5\xB1\xB1,,1\r\n";
    put(old);
    Catalogue c = load();
    const ChangeResult asked = c.add("/p/cafe.bmp", {"Café", "", Placement::Centred});
    QCOMPARE(asked.status, ChangeResult::NeedsUtf8);
    QCOMPARE(get(), old);
    QCOMPARE(c.size(), 2);

    const ChangeResult refusedEdit
        = c.replace(*c.indexOfTitle("海"), {"海", "€", Placement::Tiled});
    QCOMPARE(refusedEdit.status, ChangeResult::NeedsUtf8);
    QCOMPARE(get(), old);

    QVERIFY(c.add("/p/cafe.bmp", {"Café", "", Placement::Centred}, Conversion::ToUtf8));
    // Every line reads as before, now as UTF-8, which the mark says.
    QCOMPARE(
        get(),
        QByteArray("\xEF\xBB\xBF[System]\r\nFontName=\xEF\xBC\xAD\xEF\xBC\xB3\r\n[BitMapDB]\r\n"
                   "c:\\umi.bmp=\xE6\xB5\xB7,\xE5\xA4\x8F\xE3\x81\xAE\xE5\x86\x99\xE7\x9C\x9F,2\r\n"
                   "/p/u.bmp=\xE5\xB1\xB1,,1\r\n/p/cafe.bmp=Caf\xC3\xA9,,1\r\n"));
    QCOMPARE(TitlesOf(c), (QStringList{"Café", "山", "海"}));
    const Catalogue again = load();
    QCOMPARE(TitlesOf(again), (QStringList{"Café", "山", "海"}));
    QCOMPARE(again.entry(*again.indexOfTitle("海")).comment, QString("夏の写真"));
    QCOMPARE(again.systemValues().value(0).value, QString("ＭＳ"));

    // A line valid in no encoding keeps its bytes through the conversion,
    // and what is written still reads back as written.
    const QByteArray broken
        = "[BitMapDB]\r\nc:\\umi.bmp=" + kUmiCp932 + ",,2\r\n/p/j.bmp=J,\xFF\x80,1\r\n";
    put(broken);
    c = load();
    QVERIFY(c.add("/p/euro.bmp", {"€uro", "", Placement::Centred}, Conversion::ToUtf8));
    QVERIFY(get().contains("/p/j.bmp=J,\xFF\x80,1\r\n"));
    QCOMPARE(TitlesOf(load()), (QStringList{"J", "€uro", "海"}));
    // Such a file is still read line by line, where "é" alone in UTF-8
    // would read as half-width katakana: it is refused, and nothing is written.
    const QByteArray now = get();
    QCOMPARE(c.add("/p/e.bmp", {"é", "", Placement::Centred}, Conversion::ToUtf8).status,
             ChangeResult::Failed);
    QCOMPARE(get(), now);
}

void TestCatalogue::mixedLinesAreReadEachAsBestTold_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("title");
    QTest::newRow("code page 932") << "/a=" + kUmiCp932 + ",,1"
                                   << "海";
    QTest::newRow("UTF-8 added by an editor") << QByteArray("/a=\xE6\xB5\xB7,,1") << "海";
    // C3 A9 is "é" in UTF-8 and "ﾃｩ" in code page 932: in a code page 932
    // file, half-width katakana it is.
    QTest::newRow("half-width katakana that pass for UTF-8")
        << QByteArray("/a=\xC3\xA9,,1") << "ﾃｩ";
    QTest::newRow("half-width katakana") << QByteArray("/a=\xB6\xDC\xBE\xD0,,1") << "ｶﾜｾﾐ";
    QTest::newRow("neither: replacement") << QByteArray("/a=A\xFF,,1") << "A\uFFFD";
}

void TestCatalogue::mixedLinesAreReadEachAsBestTold()
{
    QFETCH(QByteArray, line);
    // The code page 932 line (ソ) makes the file a code page 932 file.
    put("[BitMapDB]\r\n/s=\x83\x5C,,1\r\n" + line + "\r\n");
    const Catalogue c = load();
    QCOMPARE(c.size(), 2);
    QTEST(c.entry(*c.indexOfPath("/a")).title, "title");
}

void TestCatalogue::utf16FileIsReadAndWrittenAsUtf16()
{
    const auto u16 = [](const QString &s) {
        QByteArray b;
        for (const QChar ch : s) {
            b.append(char(ch.unicode() & 0xFF));
            b.append(char(ch.unicode() >> 8));
        }
        return b;
    };
    const QByteArray old
        = "\xFF\xFE" + u16("[System]\r\nWidth=7200\r\n[BitMapDB]\r\n/p/a.bmp=海,夏,2\r\n");
    put(old);
    Catalogue c = load();
    QCOMPARE(TitlesOf(c), QStringList{"海"});
    QCOMPARE(c.entry(0).comment, QString("夏"));
    QCOMPARE(c.systemValues().value(0).value, QString("7200"));
    QVERIFY(c.add("/p/b.bmp", {"한국", "", Placement::Tiled}));
    QCOMPARE(get(), old + u16("/p/b.bmp=한국,,2\r\n"));
    QVERIFY(c.replace(*c.indexOfTitle("海"), {"海", "冬", Placement::Centred}));
    QVERIFY(c.writeSystem({{"Width", "9000"}}));
    QCOMPARE(get(),
             "\xFF\xFE"
                 + u16("[System]\r\nWidth=9000\r\n[BitMapDB]\r\n/p/a.bmp=海,冬,1\r\n/p/"
                       "b.bmp=한국,,2\r\n"));
    QCOMPARE(TitlesOf(load()), (QStringList{"海", "한국"}));
}

void TestCatalogue::twoWritersKeepEveryEntry()
{
    put("[BitMapDB]\n");
    QProcess a, b;
    a.start(QStringLiteral(STORE_WRITER), {m_file, "register", "300", "a"});
    b.start(QStringLiteral(STORE_WRITER), {m_file, "register", "300", "b"});
    QVERIFY(a.waitForFinished(60000) && b.waitForFinished(60000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    const Catalogue c = load();
    QCOMPARE(c.size(), 600);
    for (int i = 0; i < 300; ++i) {
        QVERIFY(c.indexOfTitle(QStringLiteral("a%1").arg(i)));
        QVERIFY(c.indexOfTitle(QStringLiteral("b%1").arg(i)));
    }
}

void TestCatalogue::namesDifferingInCaseAreDistinctEntries()
{
    Catalogue c = load();
    for (const char *name : {"/x/Sea.bmp", "/x/sea.bmp", "/x/SEA.BMP"}) {
        QVERIFY(!c.indexOfPath(name));
        QVERIFY(c.add(name, {QString(name).mid(3, 3), "", Placement::Centred}));
    }
    QCOMPARE(get(),
             QByteArray("[BitMapDB]\n/x/sea.bmp=Sea,,1,/x/Sea.bmp\n/x/sea.bmp=sea,,1\n"
                        "/x/sea.bmp=SEA,,1,/x/SEA.BMP\n"));
    const Catalogue again = load();
    QCOMPARE(again.entry(*again.indexOfPath("/x/SEA.BMP")).title, QString("SEA"));
    QCOMPARE(again.entry(*again.indexOfPath("/x/sea.bmp")).title, QString("sea"));
    QVERIFY(readKeyedEntry(get(), "/x/Sea.bmp").registered);
    QVERIFY(!readKeyedEntry(get(), "/x/sEa.bmp").registered);
}

void TestCatalogue::readOnlyFileIsAFailedWrite()
{
    put("[BitMapDB]\n/p/a.bmp=A,,1\n");
    QVERIFY(::chmod(QFile::encodeName(m_file).constData(), 0444) == 0);
    Catalogue c = load();
    const ChangeResult r = c.add("/p/b.bmp", {"B", "", Placement::Tiled});
    QCOMPARE(r.status, ChangeResult::Failed);
    QCOMPARE(r.reason, QStringLiteral("ファイルが読み取り専用です。"));
    QCOMPARE(get(), QByteArray("[BitMapDB]\n/p/a.bmp=A,,1\n"));
    QCOMPARE(TitlesOf(c), QStringList{"A"});
    QVERIFY(!c.remove(0));
    struct stat st { };
    QVERIFY(::stat(QFile::encodeName(m_file).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 0777), 0444);
    QVERIFY(::chmod(QFile::encodeName(m_file).constData(), 0644) == 0);
}

void TestCatalogue::onlyRegularFilesWithinTheBoundAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("endless device") << "/dev/zero";
    QTest::newRow("beyond the size bound") << "huge";
    QTest::newRow("a folder") << "folder";
}

void TestCatalogue::onlyRegularFilesWithinTheBoundAreRead()
{
    QFETCH(QString, kind);
    const QByteArray name = QFile::encodeName(m_file);
    if (kind == u"fifo") {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (kind == u"/dev/zero") {
        QVERIFY(QFile::link(kind, m_file));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(m_file));
    } else {
        // Sparse: costs no disk, and must not be read whole.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        QVERIFY(::ftruncate(fd, kMaxSettingsBytes + 1) == 0);
        ::close(fd);
    }
    std::optional<zentora::test::FifoReaderWatch> watch;
    if (kind == u"fifo")
        watch.emplace(m_file);
    Catalogue::Opened o = Catalogue::open(m_file);
    if (watch)
        QVERIFY2(!watch->readerWasFreed(), "the read waited for a writer");
    QVERIFY(!o.error.isEmpty());
    QCOMPARE(o.catalogue.size(), 0);
    // Never replaced: what could not be read is not ours to overwrite.
    QCOMPARE(o.catalogue.add("/p/a.bmp", {"A", "", Placement::Tiled}).status, ChangeResult::Failed);
    const QFileInfo after(m_file);
    if (kind == u"fifo")
        QVERIFY(!after.isFile() && after.exists());
    else if (kind == u"/dev/zero")
        QVERIFY(after.isSymLink());
    else if (kind == u"folder")
        QVERIFY(after.isDir() && QDir().rmdir(m_file));
    else
        QCOMPARE(after.size(), kMaxSettingsBytes + 1);
    QFile::remove(m_file);
}

void TestCatalogue::keyWithCommaIsOneEntryEverywhere()
{
    put("[BitMapDB]\n/p/a,b.bmp=T,c,1\n");
    Catalogue c = load();
    QCOMPARE(TitlesOf(c), QStringList{"T"});
    const Entry e = c.entry(*c.indexOfTitle("T"));
    QCOMPARE(e.path, QString("/p/a,b.bmp"));
    QCOMPARE(e.position, 1);
    QCOMPARE(c.indexOfPath("/p/a,b.bmp"), std::optional<int>(0));
    QCOMPARE(readKeyedEntry(get(), "/p/a,b.bmp").position, 1);
}

// Every exit saves the settings; one that changed nothing must not replace
// the file (a new inode breaks hard links and wakes other programs' watches),
// and one that changed a value rewrites that value only.
void TestCatalogue::settingsWriteOnlyWhatChanged()
{
    const QByteArray start = "[System]\r\nWidth = 6000\r\nFontName=\"Sans\"\r\n[BitMapDB]\r\n";
    put(start);
    struct stat before { };
    QCOMPARE(::stat(QFile::encodeName(m_file).constData(), &before), 0);
    Catalogue c = load();
    const QList<ProfileValue> same{{"Width", "6000"}, {"fontname", "Sans"}};
    QVERIFY(c.writeSystem(same));
    struct stat after { };
    QCOMPARE(::stat(QFile::encodeName(m_file).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(get(), start);

    QVERIFY(c.writeSystem({{"Width", "7000"}, {"FontName", "Sans"}}));
    QCOMPARE(get(), QByteArray("[System]\r\nWidth =7000\r\nFontName=\"Sans\"\r\n[BitMapDB]\r\n"));
}

void TestCatalogue::staleTemporariesAreRemoved()
{
    put("[BitMapDB]\n");
    const QDir dir(m_dir.path());
    const QStringList stale{".ZENTORA.INI.tmp-1a2b3c", ".ZENTORA.INI.tmp-ffff"};
    const QStringList others{".ZENTORA.INI.tmpx", "other.tmp-1", "ZENTORA.INI.tmp-1"};
    for (const QString &n : stale + others) {
        QFile f(dir.filePath(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    Catalogue c = load();
    QVERIFY(c.add("/p/a.bmp", {"A", "", Placement::Tiled}));
    for (const QString &n : stale)
        QVERIFY2(!dir.exists(n), qPrintable(n));
    for (const QString &n : others) {
        QVERIFY2(dir.exists(n), qPrintable(n));
        QFile::remove(dir.filePath(n));
    }
}

void TestCatalogue::changesByAnotherProgramAreKept()
{
    put("[BitMapDB]\n/p/a.bmp=A,,1\n/p/b.bmp=B,,1\n");
    Catalogue c = load();
    // An editor adds a line and changes B while the catalogue is open.
    put("[BitMapDB]\n/p/a.bmp=A,,1\n/p/x.bmp=X,,1\n/p/b.bmp=B2,,1\n");
    QVERIFY(c.replace(*c.indexOfTitle("A"), {"A", "edited", Placement::Tiled}));
    QCOMPARE(get(), QByteArray("[BitMapDB]\n/p/a.bmp=A,edited,2\n/p/x.bmp=X,,1\n/p/b.bmp=B2,,1\n"));
    QCOMPARE(TitlesOf(c), (QStringList{"A", "B2", "X"}));

    // An entry the other program changed is not overwritten from the old list.
    put("[BitMapDB]\n/p/a.bmp=A,again,2\n/p/x.bmp=X,,1\n/p/b.bmp=B2,,1\n");
    const ChangeResult r = c.replace(*c.indexOfTitle("A"), {"A", "mine", Placement::Centred});
    QCOMPARE(r.status, ChangeResult::Failed);
    QCOMPARE(get(), QByteArray("[BitMapDB]\n/p/a.bmp=A,again,2\n/p/x.bmp=X,,1\n/p/b.bmp=B2,,1\n"));
    QCOMPARE(c.entry(*c.indexOfTitle("A")).comment, QString("again"));
}

void TestCatalogue::windowsCatalogueKeepsEveryByte()
{
    const QByteArray old = "[System]\r\nWidth=6000\r\nOptionSave=Yes\r\n[BitMapDB]\r\n"
                           "c:\\windows\\umi.bmp="
        + kUmiCp932 + "," + kSummerPhotoCp932
        + ",2\r\n"
          "c:\\\x83\x5C\\a.bmp=\x83\x5C,,1\r\n";
    put(old);
    Catalogue c = load();
    QCOMPARE(TitlesOf(c), (QStringList{"ソ", "海"}));
    QCOMPARE(c.entry(1).key, QString("c:\\windows\\umi.bmp"));
    QCOMPARE(c.entry(0).path, QString("c:\\ソ\\a.bmp"));
    QVERIFY(c.add("/home/u/yama.bmp", {"山", "", Placement::AskEachTime}));
    QCOMPARE(get(), old + "/home/u/yama.bmp=\x8E\x52,,0\r\n");
    QVERIFY(c.writeSystem({{"OptionSave", "No"}}));
    QCOMPARE(get(),
             QByteArray(old).replace("OptionSave=Yes", "OptionSave=No")
                 + "/home/u/yama.bmp=\x8E\x52,,0\r\n");
}

void TestCatalogue::systemValuesAreWrittenInOneRewrite()
{
    put("[BitMapDB]\n/p/a.bmp=A,,1\n[System]\nWidth=1\n");
    Catalogue c = load();
    QVERIFY(c.writeSystem({{"Width", "10"}, {"Height", "20"}, {"FontName", "IPAGothic"}}));
    QCOMPARE(get(),
             QByteArray(
                 "[BitMapDB]\n/p/a.bmp=A,,1\n[System]\nWidth=10\nHeight=20\nFontName=IPAGothic\n"));
    QCOMPARE(c.systemValues().size(), 3);
    // The entries' lines moved by nothing: still found and changed in place.
    QVERIFY(c.replace(0, {"A", "x", Placement::Tiled}));
    QCOMPARE(
        get(),
        QByteArray(
            "[BitMapDB]\n/p/a.bmp=A,x,2\n[System]\nWidth=10\nHeight=20\nFontName=IPAGothic\n"));
    const ChangeResult torn = c.writeSystem({{"FontName", "a\nb"}});
    QCOMPARE(torn.status, ChangeResult::Failed);
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"

void TestCatalogue::largeCatalogueListsItsFirstRowsFirst_data()
{
    // A catalogue large enough to be ordered in two steps (its first rows,
    // then the rest on another thread), then something the first rows
    // cannot answer.
    QTest::addColumn<QString>("then");
    QTest::newRow("every row read") << "read";
    QTest::newRow("a change at once") << "add";
    QTest::newRow("an entry found by its file") << "path";
    QTest::newRow("an entry found by its title") << "title";
}

void TestCatalogue::largeCatalogueListsItsFirstRowsFirst()
{
    QFETCH(QString, then);
    // Titles in no order, each twice in differing letter case and once
    // more alike, so that the order of equal titles (their lines') shows.
    constexpr int kTitles = 12000;
    QByteArray ini = "[BitMapDB]\n";
    std::vector<std::tuple<QString, int, QString>> expected; // title, line, path
    for (int i = 0; i < kTitles; ++i) {
        const int n = (i * 7919) % kTitles;
        const QString lower = QStringLiteral("title %1").arg(n, 5, 10, QLatin1Char('0'));
        const QString titles[] = {lower, lower.toUpper(), lower};
        for (int k = 0; k < 3; ++k) {
            const QString path = QStringLiteral("/p/%1-%2.bmp").arg(i).arg(k);
            ini += path.toUtf8() + '=' + titles[k].toUtf8() + ",,1\n";
            expected.emplace_back(titles[k], int(expected.size()), path);
        }
    }
    put(ini);
    std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
        return listLess(std::get<0>(a), std::get<0>(b));
    });

    Catalogue c = load();
    std::atomic<int> told = 0;
    c.whenOrdered([&told] { ++told; });
    QCOMPARE(c.size(), int(expected.size()));
    // The first rows are right without waiting for the rest.
    for (int i = 0; i < 1000; ++i) {
        QVERIFY(c.knowsPosition(i));
        QCOMPARE(c.entry(i).path, std::get<2>(expected[size_t(i)]));
    }
    QCOMPARE(c.lowerBound(QStringLiteral("(壁紙なし)")), 0);
    if (then == "add") {
        QVERIFY(c.add(QStringLiteral("/p/new.bmp"), {QStringLiteral("TITLE 05000"), {}, {}}));
        const auto after = std::upper_bound(
            expected.begin(), expected.end(), QStringLiteral("TITLE 05000"),
            [](const QString &t, const auto &e) { return listLess(t, std::get<0>(e)); });
        expected.emplace(after, QStringLiteral("TITLE 05000"), -1, QStringLiteral("/p/new.bmp"));
    } else if (then == "title") {
        const int last = int(expected.size()) - 1;
        QCOMPARE(c.indexOfTitle(std::get<0>(expected.back())), last - 1); // the first of two
        QVERIFY(c.titleTakenByOther(std::get<0>(expected.back()), std::nullopt));
        QVERIFY(!c.indexOfTitle(QStringLiteral("title 99999")));
    } else if (then == "path") {
        const QString path = std::get<2>(expected.back());
        QCOMPARE(c.indexOfPath(path), int(expected.size()) - 1);
    }
    QCOMPARE(c.size(), int(expected.size()));
    for (int i = 0; i < c.size(); ++i)
        QCOMPARE(c.entry(i).path, std::get<2>(expected[size_t(i)]));
    QVERIFY(c.isOrdered());
    QTRY_COMPARE(told.load(), 1);
    QCOMPARE(c.lowerBound(QStringLiteral("zzz")), c.size());
}
