// The command line's read of one entry: the first line of the first
// [BitMapDB] section whose key is the file's, as the profile read gives its
// value, and the position digit the old program took from it.
#include "store/KeyedEntry.h"

#include "WholeFileReads.h"

#include <QtTest>

using namespace zentora::store;
using zentora::storetest::readKeyedEntry;

namespace {

// Code page 932: 海=8A 43, ソ=83 5C (its second byte is "\").
const QByteArray kUmiCp932("\x8A\x43", 2);
const QByteArray kSoCp932("\x83\x5C", 2);

QByteArray Utf16(const QString &text, bool bigEndian = false)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF);
        const char hi = char(c.unicode() >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

} // namespace

class TestKeyedEntry final : public QObject {
    Q_OBJECT

private slots:
    void position_data();
    void position();
};

void TestKeyedEntry::position_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<int>("position");

    const QString a = QStringLiteral("/p/a.bmp");
    QTest::newRow("the digit after the second comma")
        << QByteArray("[BitMapDB]\r\n/p/a.bmp=T,c,2\r\n") << a << true << 2;
    QTest::newRow("only the first character of 12")
        << QByteArray("[BitMapDB]\n/p/a.bmp=T,c,12\n") << a << true << 1;
    QTest::newRow("a blank before the digit")
        << QByteArray("[BitMapDB]\n/p/a.bmp=T,c, 2\n") << a << true << 0;
    QTest::newRow("one comma: the character after it")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,1\n") << a << true << 1;
    QTest::newRow("no comma: the first character")
        << QByteArray("[BitMapDB]\n/p/a.bmp=2\n") << a << true << 2;
    QTest::newRow("trailing blanks are no digit")
        << QByteArray("[BitMapDB]\n/p/a.bmp=T,c,  \n") << a << true << 0;
    QTest::newRow("blanks and a tab around the key")
        << QByteArray("[BitMapDB]\n \t/p/a.bmp \t= T,c,1 \n") << a << true << 1;
    // A key in capitals was written by hand for the file of that name.
    QTest::newRow("the key in capitals")
        << QByteArray("[BitMapDB]\n/P/A.BMP=T,c,2\n") << QStringLiteral("/P/A.BMP") << true << 2;
    QTest::newRow("the key in capitals, the file in small letters")
        << QByteArray("[BitMapDB]\n/P/A.BMP=T,c,2\n") << a << false << 0;
    QTest::newRow("a comma in a key the old way") << QByteArray("[BitMapDB]\n/p/a,b.bmp=T,c,2\n")
                                                  << QStringLiteral("/p/a,b.bmp") << true << 2;
    QTest::newRow("quotes around the value")
        << QByteArray("[BitMapDB]\n/p/a.bmp=\"T,c,2\"\n") << a << true << 2;
    QTest::newRow("the first of two lines")
        << QByteArray("[BitMapDB]\n/p/a.bmp=T,c,1\n/p/a.bmp=U,c,2\n") << a << true << 1;
    QTest::newRow("a header with blanks")
        << QByteArray(" [ bitmapdb ] x\r\n/p/a.bmp=T,c,2\r\n") << a << true << 2;
    QTest::newRow("only the first section of the name") << QByteArray(
        "[BitMapDB]\n/p/b.bmp=B,,1\n[Other]\n/p/a.bmp=O,,1\n[BitMapDB]\n/p/a.bmp=T,,2\n")
                                                        << a << false << 0;
    QTest::newRow("a header without its bracket is a line")
        << QByteArray("[BitMapDB]\n[Other\n/p/a.bmp=T,c,2\n") << a << true << 2;
    QTest::newRow("a section before it")
        << QByteArray("[System]\n/p/a.bmp=S,,1\n[BitMapDB]\n/p/a.bmp=T,,2\n") << a << true << 2;
    QTest::newRow("no such section") << QByteArray("/p/a.bmp=T,c,1\n") << a << false << 0;
    QTest::newRow("an empty value") << QByteArray("[BitMapDB]\n/p/a.bmp=   \n") << a << false << 0;
    QTest::newRow("a commented line is another key")
        << QByteArray("[BitMapDB]\n;/p/a.bmp=T,c,1\n") << a << false << 0;
    QTest::newRow("a NUL ends the value")
        << QByteArray("[BitMapDB]\n/p/a.bmp=T\0,c,1\n", 26) << a << true << 0;
    QTest::newRow("a title of 253 bytes leaves no comma") << QByteArray("[BitMapDB]\n/p/a.bmp=")
            + QByteArray(253, 'x') + ",c,1\n" << a << true << 0;
    QTest::newRow("a title of 250 bytes: the cut after the comment")
        << QByteArray("[BitMapDB]\n/p/a.bmp=") + QByteArray(250, 'x') + ",c,1\n"
        << a << true << 0;
    QTest::newRow("a title of 249 bytes: the digit is the last byte")
        << QByteArray("[BitMapDB]\n/p/a.bmp=") + QByteArray(249, 'x') + ",c,2\n"
        << a << true << 2;
    QTest::newRow("the cut counts code page 932 bytes")
        << QByteArray("[BitMapDB]\r\n/p/a.bmp=") + kUmiCp932.repeated(126) + ",c,1\r\n"
        << a << true << 0;
    QTest::newRow("a longer path holding it")
        << QByteArray("[BitMapDB]\n/q/p/a.bmp=Q,,1\n/p/a.bmp.bak=B,,1\n/p/a.bmp=T,,2\n") << a
        << true << 2;
    QTest::newRow("the key in a title")
        << QByteArray("[BitMapDB]\n/p/b.bmp=/p/a.bmp,,1\n") << a << false << 0;
    QTest::newRow("code page 932 key")
        << QByteArray("[BitMapDB]\r\n/p/") + kSoCp932 + ".bmp=" + kUmiCp932 + ",,2\r\n"
        << QStringLiteral("/p/ソ.bmp") << true << 2;
    QTest::newRow("a code page 932 byte of \\ is no path separator")
        << QByteArray("[BitMapDB]\r\n/p/") + kSoCp932 + ".bmp=" + kUmiCp932 + ",,2\r\n"
        << QStringLiteral("/p/ソ\\.bmp") << false << 0;
    QTest::newRow("UTF-8 key") << QString("[BitMapDB]\n/p/海.bmp=海,,1\n").toUtf8()
                               << QStringLiteral("/p/海.bmp") << true << 1;
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[BitMapDB]\n/p/a.bmp=T,,2\n") << a
                                << true << 2;
    QTest::newRow("UTF-16") << Utf16(QStringLiteral("[BitMapDB]\r\n/p/海.bmp=海,,2\r\n"))
                            << QStringLiteral("/p/海.bmp") << true << 2;
    QTest::newRow("UTF-16, big-endian")
        << Utf16(QStringLiteral("[BitMapDB]\r\n/p/海.bmp=海,,1\r\n"), true)
        << QStringLiteral("/p/海.bmp") << true << 1;
    QTest::newRow("escaped key") << QByteArray("[BitMapDB]\n/p/a%2cb%3d%25.bmp=E,,2,/p/a,b=%.bmp\n")
                                 << QStringLiteral("/p/a,b=%.bmp") << true << 2;
    // Files that differ only in letter case are two entries: the fourth
    // field names the real file, and the line of another file is passed by.
    const QByteArray cased("[BitMapDB]\n/p/sea.bmp=U,,1,/p/Sea.bmp\n/p/sea.bmp=L,,2\n");
    QTest::newRow("real path: the upper-case file")
        << cased << QStringLiteral("/p/Sea.bmp") << true << 1;
    QTest::newRow("real path: the lower-case file")
        << cased << QStringLiteral("/p/sea.bmp") << true << 2;
    QTest::newRow("real path: a third spelling")
        << cased << QStringLiteral("/p/sEa.bmp") << false << 0;
    QTest::newRow("real path: none for it")
        << QByteArray("[BitMapDB]\n/p/sea.bmp=U,,1,/p/Sea.bmp\n") << QStringLiteral("/p/sea.bmp")
        << false << 0;
}

void TestKeyedEntry::position()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, path);
    QFETCH(bool, registered);
    QFETCH(int, position);
    const KeyedEntry entry = readKeyedEntry(file, path);
    QCOMPARE(entry.registered, registered);
    QCOMPARE(entry.position, position);
    // Fed in pieces as a file is read, lines and marks cut anywhere.
    for (const qsizetype piece : {1, 2, 5, 64}) {
        KeyedEntryReader reader(path);
        for (qsizetype at = 0; at < file.size(); at += piece)
            if (!reader.feed(QByteArrayView(file).sliced(at, std::min(piece, file.size() - at))))
                break;
        const KeyedEntry fed = reader.finish();
        QCOMPARE(fed.registered, registered);
        QCOMPARE(fed.position, position);
    }
}

QTEST_GUILESS_MAIN(TestKeyedEntry)
#include "tst_keyedentry.moc"
