// Code page 932 as Windows has it, and how each line of a file that is not
// UTF-8 as a whole is read.
#include "store/TextCodec.h"

#include <QtTest>

using namespace zentora::store;

class TestTextCodec : public QObject {
    Q_OBJECT

private slots:
    void cp932RoundTrip_data();
    void cp932RoundTrip();
    void cp932HasNoCodeFor_data();
    void cp932HasNoCodeFor();
    void badBytesDecodeToReplacements();
    void wholeFileText_data();
    void wholeFileText();
};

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
