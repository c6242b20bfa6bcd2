// Lines whose bytes read both as UTF-8 and as code page 932: which reading
// is the text someone wrote, and which files show they came from Windows.
#include "store/LineEvidence.h"

#include <QtTest>

#include "Cp932.h"

using namespace zentora::store;
using zentora::test::Cp932;

namespace {

} // namespace

Q_DECLARE_METATYPE(LineCodec)

class TestLineEvidence final : public QObject {
    Q_OBJECT

private slots:
    void decidesLine_data();
    void decidesLine();
    void windowsOrigin_data();
    void windowsOrigin();
    void largePlainUtf8File_data();
    void largePlainUtf8File();
};

void TestLineEvidence::decidesLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<LineCodec>("codec");

    const auto cp = [](const char *name, const QString &text) {
        const QByteArray bytes = Cp932(text);
        QTest::newRow(name) << bytes << LineCodec::Cp932;
    };
    const auto utf8 = [](const char *name, const QString &text) {
        QTest::newRow(name) << text.toUtf8() << LineCodec::Utf8;
    };
    // Each of these is valid UTF-8 too: one or two letters of a script that
    // no title is written in alone, or of two scripts in one word.
    cp("kana before kanji (IPA as UTF-8)", u"/p/a.bmp=ﾃｽﾄ写真,,1"_qs);
    cp("ﾕｷ (an Armenian letter)", u"/p/a.bmp=ﾕｷ,,1"_qs);
    cp("ﾏｲ (a Greek letter)", u"/p/a.bmp=ﾏｲ,,1"_qs);
    cp("ﾐｶ (a Cyrillic letter)", u"/p/a.bmp=ﾐｶ,,1"_qs);
    cp("ﾄｷﾒｷ (Latin and Cyrillic)", u"/p/a.bmp=ﾄｷﾒｷ,,1"_qs);
    // An accented letter standing alone reads either way: the file's own
    // origin decides, and an old file's is Windows.
    cp("ﾄｷ (one accented letter)", u"/p/a.bmp=ﾄｷ,,1"_qs);
    cp("ﾃｩ alone", u"/p/a.bmp=ﾃｩ,ﾃｨ,0"_qs);
    utf8("an accented letter in a word", u"/p/cafe.bmp=Café,,1"_qs);
    // As code page 932 a kanji and then a small half-width katakana.
    utf8("the euro sign before letters", u"/p/e.bmp=€uro,,1"_qs);
    utf8("Japanese in UTF-8 that is code page 932 too", u"/p/a.bmp=日本,,1"_qs);
    utf8("ASCII", u"/p/a.bmp=Sea,,1"_qs);
    utf8("an accented letter beside a kanji", u"/a=é海,,1"_qs);
    QTest::newRow("not UTF-8") << Cp932(u"/p/a.bmp=海,,1"_qs) << LineCodec::Cp932;
    QTest::newRow("not code page 932")
        << QByteArray("/p/a.bmp=\xE6\xB5\xB7\xE6\xB5\xB7,,1") << LineCodec::Utf8;
    QTest::newRow("neither: read as code page 932")
        << QByteArray("/a=\xFF\x80,,1") << LineCodec::Cp932;
}

void TestLineEvidence::decidesLine()
{
    QFETCH(QByteArray, line);
    QFETCH(LineCodec, codec);
    QCOMPARE(decideLegacyLine(line.constData(), line.size()), codec);
}

void TestLineEvidence::windowsOrigin_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("windows");
    QTest::newRow("ASCII with CR LF") << QByteArray("[BitMapDB]\r\n/p/a.bmp=A,,1\r\n") << true;
    QTest::newRow("ASCII with LF") << QByteArray("[BitMapDB]\n/p/a.bmp=A,,1\n") << false;
    QTest::newRow("LF first, CR LF later") << QByteArray("[BitMapDB]\n/p/a.bmp=A,,1\r\n") << true;
    QTest::newRow("CR alone") << QByteArray("[BitMapDB]\r/p/a.bmp=A,,1\r") << false;
    QTest::newRow("a stray Cyrillic letter")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,,1\n") + Cp932(u"/p/b.bmp=ﾐｶ,,1\n"_qs) << true;
    QTest::newRow("a Cyrillic word") << u"[BitMapDB]\n/p/a.bmp=жук,,1\n"_qs.toUtf8() << false;
    QTest::newRow("an accented letter") << u"[BitMapDB]\n/p/a.bmp=é,,1\n"_qs.toUtf8() << false;
    QTest::newRow("Japanese UTF-8") << u"[BitMapDB]\n/p/a.bmp=日本の海,,1\n"_qs.toUtf8() << false;
    // The file is looked through several bytes at a time: the telling
    // character is found wherever it falls among them, also after an
    // accented letter close before it and at the very end.
    for (int pad = 0; pad < 9; ++pad) {
        const QByteArray ascii = "[BitMapDB]\n/p/a.bmp=" + QByteArray(pad, 'x');
        QTest::addRow("a stray Cyrillic letter after %d more bytes", pad)
            << ascii + Cp932(u"ﾐｶ,,1\n"_qs) << true;
        QTest::addRow("an accented letter, then Cyrillic, after %d more bytes", pad)
            << ascii + u"é"_qs.toUtf8() + Cp932(u"ﾐｶ,,1\n"_qs) << true;
        QTest::addRow("a Cyrillic letter ending the file after %d more bytes", pad)
            << ascii + Cp932(u"ﾐｶ"_qs) << true;
        QTest::addRow("kanji after %d more bytes", pad)
            << ascii + u"日本の海,,1\n"_qs.toUtf8() << false;
    }
}

void TestLineEvidence::windowsOrigin()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, windows);
    QCOMPARE(showsWindowsOrigin(file, 0), windows);
}

void TestLineEvidence::largePlainUtf8File_data()
{
    // Large enough to be looked through in parts on several threads: what
    // tells the file's encoding is found in any of them.
    QTest::addColumn<QByteArray>("odd"); // put into the file
    QTest::addColumn<double>("where"); // how far into it, 0 to 1
    QTest::addColumn<bool>("plain");
    QTest::newRow("nothing odd") << QByteArray() << 0.5 << true;
    for (const double where : {0.0, 0.26, 0.5, 0.74, 1.0}) {
        QTest::addRow("a CR LF line end at %.2f", where) << QByteArray("\r\n") << where << false;
        QTest::addRow("a stray Cyrillic letter at %.2f", where)
            << Cp932(u"/p/b.bmp=ﾐｶ,,1\n"_qs) << where << false;
        QTest::addRow("a byte no UTF-8 has at %.2f", where) << QByteArray("\xFF") << where << false;
        QTest::addRow("an accented letter at %.2f", where)
            << u"/p/c.bmp=é,,1\n"_qs.toUtf8() << where << true;
    }
}

void TestLineEvidence::largePlainUtf8File()
{
    QFETCH(QByteArray, odd);
    QFETCH(double, where);
    QFETCH(bool, plain);
    const QByteArray line = u"/p/a.bmp=日本の海,夏,1\n"_qs.toUtf8();
    QByteArray file = "[BitMapDB]\n" + line.repeated((4 << 20) / line.size());
    // At a line's start, so that the file stays whole characters.
    const qsizetype at = qsizetype(where * double(file.size() - 1));
    file.insert(file.lastIndexOf('\n', at) + 1, odd);
    QCOMPARE(isPlainUtf8File(file), plain);
    QCOMPARE(isPlainUtf8File(file), isValidUtf8(file) && !showsWindowsOrigin(file, 0));
}

QTEST_GUILESS_MAIN(TestLineEvidence)
#include "tst_lineevidence.moc"
