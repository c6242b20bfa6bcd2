// Code page 932 as Windows has it, and how each line of a file that is not
// UTF-8 as a whole is read.
#include "store/TextCodec.h"

#include "WholeFileReads.h"

#include <QtTest>

using namespace zentora::store;
using zentora::storetest::decodeSettingsBytes;

class TestTextCodec : public QObject {
    Q_OBJECT

private slots:
    void utf8Check_data();
    void utf8Check();
    void cp932RoundTrip_data();
    void cp932RoundTrip();
    void cp932HasNoCodeFor_data();
    void cp932HasNoCodeFor();
    void badBytesDecodeToReplacements();
    void wholeFileText_data();
    void wholeFileText();
};

void TestTextCodec::utf8Check_data()
{
    // Which files count as UTF-8 decides how every line is read and written:
    // the check must refuse exactly what the Unicode standard refuses. Long
    // runs of ASCII around a fault, because a fast check skips them in blocks.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    const QByteArray ascii(37, 'a');
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ASCII with a NUL") << QByteArray("a\0b", 3) << true;
    QTest::newRow("two-byte smallest") << QByteArray("\xC2\x80") << true;
    QTest::newRow("three-byte smallest") << QByteArray("\xE0\xA0\x80") << true;
    QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << true;
    QTest::newRow("first after surrogates") << QByteArray("\xEE\x80\x80") << true;
    QTest::newRow("noncharacter U+FFFF") << QByteArray("\xEF\xBF\xBF") << true;
    QTest::newRow("four-byte smallest") << QByteArray("\xF0\x90\x80\x80") << true;
    QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("kanji amid ASCII") << ascii + "\xE6\xB5\xB7" + ascii << true;
    QTest::newRow("overlong C0") << QByteArray("\xC0\x80") << false;
    QTest::newRow("overlong C1") << QByteArray("\xC1\xBF") << false;
    QTest::newRow("overlong three-byte") << QByteArray("\xE0\x9F\xBF") << false;
    QTest::newRow("overlong four-byte") << QByteArray("\xF0\x8F\xBF\xBF") << false;
    QTest::newRow("high surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("low surrogate") << QByteArray("\xED\xBF\xBF") << false;
    QTest::newRow("surrogate pair as CESU-8") << QByteArray("\xED\xA0\xBD\xED\xB8\x80") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << false;
    QTest::newRow("FF byte") << QByteArray("\xFF") << false;
    QTest::newRow("lone continuation") << QByteArray("\x80") << false;
    QTest::newRow("lead at the end") << ascii + "\xE6\xB5" << false;
    QTest::newRow("lead before ASCII") << QByteArray("\xE6\xB5"
                                                     "a")
                                       << false;
    QTest::newRow("code page 932 kanji amid ASCII") << ascii + "\x8A\x43" + ascii << false;
}

void TestTextCodec::utf8Check()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(isValidUtf8(bytes), valid);
}

void TestTextCodec::cp932RoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("backslash stays a backslash") << QByteArray("c:\\a~") << "c:\\a~";
    QTest::newRow("second byte is a backslash") << QByteArray("\x83\x5C", 2) << "ソ";
    QTest::newRow("second byte is a bracket") << QByteArray("\x83\x5D\x81\x5B", 4) << "ゾー";
    QTest::newRow("half-width katakana") << QByteArray("\xB6\xDC\xBE\xD0") << "ｶﾜｾﾐ";
    QTest::newRow("NEC row: circled one") << QByteArray("\x87\x40", 2) << "①";
    QTest::newRow("IBM extension kanji") << QByteArray("\xFA\x5C", 2) << "纊";
    QTest::newRow("wave dash as Windows has it") << QByteArray("\x81\x60", 2) << "～";
}

void TestTextCodec::cp932RoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeCp932(bytes), text);
    QCOMPARE(encodeCp932(text).value_or("<none>"), bytes);
    QVERIFY(isValidCp932(bytes.constData(), bytes.size()));
}

void TestTextCodec::cp932HasNoCodeFor_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Hangul") << "한";
    QTest::newRow("euro sign") << "€";
    QTest::newRow("e with acute") << "Café";
    // Only look-alikes exist in code page 932: "\" and "～" would change the text.
    QTest::newRow("yen sign") << "¥100";
    QTest::newRow("wave dash of Unicode") << "〜";
    QTest::newRow("beyond the BMP") << "\U0001F600";
}

void TestTextCodec::cp932HasNoCodeFor()
{
    QFETCH(QString, text);
    QVERIFY(!encodeCp932(text));
}

void TestTextCodec::badBytesDecodeToReplacements()
{
    // A lead byte without its second byte, and bytes no code uses.
    QCOMPARE(decodeCp932(QByteArray("A\x83")), QString("A\uFFFD"));
    QCOMPARE(decodeCp932(QByteArray("\x83,x")), QString("\uFFFD,x"));
    QVERIFY(!isValidCp932("A\x83", 2));
}

void TestTextCodec::wholeFileText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8") << QByteArray("a=\xE6\xB5\xB7\r\n") << "a=海\r\n";
    QTest::newRow("UTF-8 mark dropped") << QByteArray("\xEF\xBB\xBF[s]\n") << "[s]\n";
    QTest::newRow("UTF-16 with its mark")
        << QByteArray("\xFF\xFE[\0s\0]\0\r\0\n\0", 12) << "[s]\r\n";
    QTest::newRow("mixed: each line as best told")
        << QByteArray("a=\x8A\x43\nb=\xE6\xB5\xB7\rc=\xC3\xA9") << "a=海\nb=海\rc=ﾃｩ";
}

void TestTextCodec::wholeFileText()
{
    QFETCH(QByteArray, bytes);
    QTEST(decodeSettingsBytes(bytes), "text");
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
