// The command line's read of one entry: the first line of the first
// [BitMapDB] section whose key is the file's, as the profile read gives its
// value, and the position digit the old program took from it.
#include "store/KeyedEntry.h"
#include "store/KeyedEntryFile.h"

#include "WholeFileReads.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zentora::store;
using zentora::storetest::readKeyedEntry;

namespace {

// Code page 932: 海=8A 43, ソ=83 5C (its second byte is "\").
const QByteArray kUmiCp932("\x8A\x43", 2);
const QByteArray kSoCp932("\x83\x5C", 2);

// Writes each code unit byte by byte, so the result does not depend on the machine's own order: 海
// (U+6D77) becomes 77 6D, or 6D 77 when big-endian.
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

// The file's entry as the command line reads it from disk, split as `plan` says.
KeyedEntry readFromDisk(const QByteArray &file, const QString &path, const KeyedReadPlan &plan)
{
    // Each call has a folder of its own, which is removed on return, so no read can see the file
    // of an earlier row.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("ZENTORA.INI"));
    QFile f(name);
    // The QVERIFY macros leave a function with a bare return, which does not compile in one that
    // returns a value; a failure here ends the whole run instead.
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
        qFatal("cannot write %s", qPrintable(name));
    // Closing flushes the buffered bytes, which the read by name below depends on.
    f.close();
    const KeyedRead read = readKeyedEntryFile(name, path, plan);
    // A failed read must not pass for an entry that is not registered, since many rows expect just
    // that answer.
    if (!read.file.ok)
        qFatal("not read: %s", qPrintable(read.file.error));
    return read.entry;
}

} // namespace

class TestKeyedEntry final : public QObject {
    Q_OBJECT

private slots:
    void position_data();
    void position();
    void partBorders_data();
    void partBorders();
    void missingFileIsNotRegistered();
};

// A row that is not registered has position 0, but so has a registered one without a usable digit.
// That is why both columns are stated.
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
    // The character right after the second comma is taken as it is: a blank there is not skipped,
    // and gives 0.
    QTest::newRow("a blank before the digit")
        << QByteArray("[BitMapDB]\n/p/a.bmp=T,c, 2\n") << a << true << 0;
    // When the second comma is missing, the place stays behind the first: "A,1" gives 1. With no
    // comma at all, as in the next row, it stays at the start of the value.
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
    // Letter case is not folded both ways: a key in capitals, without a real path beside it, does
    // not answer for the file in small letters.
    QTest::newRow("the key in capitals, the file in small letters")
        << QByteArray("[BitMapDB]\n/P/A.BMP=T,c,2\n") << a << false << 0;
    QTest::newRow("a comma in a key the old way") << QByteArray("[BitMapDB]\n/p/a,b.bmp=T,c,2\n")
                                                  << QStringLiteral("/p/a,b.bmp") << true << 2;
    QTest::newRow("quotes around the value")
        << QByteArray("[BitMapDB]\n/p/a.bmp=\"T,c,2\"\n") << a << true << 2;
    QTest::newRow("the first of two lines")
        << QByteArray("[BitMapDB]\n/p/a.bmp=T,c,1\n/p/a.bmp=U,c,2\n") << a << true << 1;
    // Blanks around the name, its letter case and the text after the closing bracket make no
    // difference to a header.
    QTest::newRow("a header with blanks")
        << QByteArray(" [ bitmapdb ] x\r\n/p/a.bmp=T,c,2\r\n") << a << true << 2;
    // The file has a line in [Other] and one in a second [BitMapDB] section, and neither counts:
    // the first section of the name ended at [Other].
    QTest::newRow("only the first section of the name") << QByteArray(
        "[BitMapDB]\n/p/b.bmp=B,,1\n[Other]\n/p/a.bmp=O,,1\n[BitMapDB]\n/p/a.bmp=T,,2\n")
                                                        << a << false << 0;
    // Without the closing bracket the line does not end the section, so the entry below it is
    // still found.
    QTest::newRow("a header without its bracket is a line")
        << QByteArray("[BitMapDB]\n[Other\n/p/a.bmp=T,c,2\n") << a << true << 2;
    QTest::newRow("a section before it")
        << QByteArray("[System]\n/p/a.bmp=S,,1\n[BitMapDB]\n/p/a.bmp=T,,2\n") << a << true << 2;
    QTest::newRow("no such section") << QByteArray("/p/a.bmp=T,c,1\n") << a << false << 0;
    // A key with nothing but blanks behind it counts as not registered, unlike a value that merely
    // lacks a digit.
    QTest::newRow("an empty value") << QByteArray("[BitMapDB]\n/p/a.bmp=   \n") << a << false << 0;
    QTest::newRow("a commented line is another key")
        << QByteArray("[BitMapDB]\n;/p/a.bmp=T,c,1\n") << a << false << 0;
    // The length is given because the array would otherwise end at the NUL. 26 bytes are the
    // header line's 11 and 15 of the entry, up to its "1", without the line end. The value read is
    // just "T", which is no digit.
    QTest::newRow("a NUL ends the value")
        << QByteArray("[BitMapDB]\n/p/a.bmp=T\0,c,1\n", 26) << a << true << 0;
    // This row and the next two show that 253 bytes of a value are kept. Here the title fills them
    // all, so no comma is left and the first character, "x", gives 0.
    QTest::newRow("a title of 253 bytes leaves no comma") << QByteArray("[BitMapDB]\n/p/a.bmp=")
            + QByteArray(253, 'x') + ",c,1\n" << a << true << 0;
    // 250 bytes and ",c," make 253, so the digit is the first byte to be cut off.
    QTest::newRow("a title of 250 bytes: the cut after the comment")
        << QByteArray("[BitMapDB]\n/p/a.bmp=") + QByteArray(250, 'x') + ",c,1\n"
        << a << true << 0;
    // 249 bytes and ",c,2" make exactly 253, so the digit is just kept.
    QTest::newRow("a title of 249 bytes: the digit is the last byte")
        << QByteArray("[BitMapDB]\n/p/a.bmp=") + QByteArray(249, 'x') + ",c,2\n"
        << a << true << 2;
    // 126 characters of two bytes are 252, and the first comma is the 253rd; the digit is lost.
    // Counted in characters, the value would be only 130 long and give 1.
    QTest::newRow("the cut counts code page 932 bytes")
        << QByteArray("[BitMapDB]\r\n/p/a.bmp=") + kUmiCp932.repeated(126) + ",c,1\r\n"
        << a << true << 0;
    // One earlier key ends with the wanted path and another begins with it; both must be passed by
    // to reach the 2.
    QTest::newRow("a longer path holding it")
        << QByteArray("[BitMapDB]\n/q/p/a.bmp=Q,,1\n/p/a.bmp.bak=B,,1\n/p/a.bmp=T,,2\n") << a
        << true << 2;
    QTest::newRow("the key in a title")
        << QByteArray("[BitMapDB]\n/p/b.bmp=/p/a.bmp,,1\n") << a << false << 0;
    QTest::newRow("code page 932 key")
        << QByteArray("[BitMapDB]\r\n/p/") + kSoCp932 + ".bmp=" + kUmiCp932 + ",,2\r\n"
        << QStringLiteral("/p/ソ.bmp") << true << 2;
    // The second byte of ソ equals a backslash. The path here has a real backslash after ソ, so
    // comparing loosely around that byte would match the wrong file.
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
    // The three rows on these two lines: Sea matches the real path of the first and gives 1; sea
    // passes that line by and takes the second, giving 2; sEa fits neither.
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
        // A reader is made anew for each piece size, since it carries state from one feed to the
        // next. When feed returns false the loop ends, and finish must still give the full answer.
        KeyedEntryReader reader(path);
        // The last piece is shortened to what is left, because sliced must stay within the bytes:
        // of 26 bytes read in fives, the last piece is the one byte at 25.
        for (qsizetype at = 0; at < file.size(); at += piece)
            if (!reader.feed(QByteArrayView(file).sliced(at, std::min(piece, file.size() - at))))
                break;
        const KeyedEntry fed = reader.finish();
        QCOMPARE(fed.registered, registered);
        QCOMPARE(fed.position, position);
    }
    // Read from disk by several threads, each over its own part, in small reads.
    for (const size_t parts : {1, 2, 3, 5, 8, 13})
        for (const qsizetype chunk : {1, 7, 4096}) {
            const KeyedEntry split = readFromDisk(file, path, {parts, chunk});
            QVERIFY2(split.registered == registered && split.position == position,
                     qPrintable(QStringLiteral("%1 parts, reads of %2").arg(parts).arg(chunk)));
        }
}

// Files whose lines and headers a part's bound may cut anywhere: with as many
// parts as bytes, a bound falls at every byte. The split read must answer as
// the whole file's read does.
void TestKeyedEntry::partBorders_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("position"); // what the whole read gives, checked too

    const QString a = QStringLiteral("/p/a.bmp");
    // The key also stands in the sections before and after. A part whose bound falls inside one of
    // them sees that line with no header above it, so it must not settle the answer by itself.
    QTest::newRow("entries in several sections")
        << QByteArray("[System]\n/p/a.bmp=S,,1\n[BitMapDB]\n/p/b.bmp=B,,1\n/p/"
                      "a.bmp=T,,2\n[Other]\n/p/a.bmp=O,,1\n")
        << a << 2;
    QTest::newRow("entries in several sections, CR LF") << QByteArray(
        "[System]\r\n/p/a.bmp=S,,1\r\n[BitMapDB]\r\n/p/b.bmp=B,,1\r\n/p/a.bmp=T,,2\r\n[Other]\r\n")
                                                        << a << 2;
    // The part that meets the second header cannot tell that an earlier one exists; only the parts
    // taken together show that its entry does not count.
    QTest::newRow("a second database section does not count")
        << QByteArray("[BitMapDB]\n/p/b.bmp=B,,1\n[X]\n[BitMapDB]\n/p/a.bmp=T,,2\n") << a << 0;
    QTest::newRow("the section ends right before it")
        << QByteArray("[BitMapDB]\n/p/b.bmp=B,,1\n[X]\n/p/a.bmp=T,,2\n") << a << 0;
    // With the two lines in different parts, the one earlier in the file has to win, whichever
    // thread finishes first.
    QTest::newRow("two lines of the key, the first counts")
        << QByteArray("[BitMapDB]\r\n/p/a.bmp=T,,1\r\n/p/a.bmp=U,,2\r\n") << a << 1;
    // The three lines would give 1, 0 and 2. The first key differs in letter case, the second
    // matches once its blanks are trimmed, and the blank before its digit gives 0, so the 0 shows
    // which line was taken.
    QTest::newRow("keys differing in case and blanks")
        << QByteArray("[bitmapdb]\r\n /P/A.bmp =T,,1\r\n\t/p/a.bmp\t= U ,, 2\r\n/p/a.bmp=V,,2\r\n")
        << a << 0;
    QTest::newRow("a lone CR ends lines")
        << QByteArray("[BitMapDB]\r/p/b.bmp=B,,1\r/p/a.bmp=T,,2\r") << a << 2;
    // The byte 1A is trimmed like a blank after the header and on both sides of the key.
    QTest::newRow("^Z is a blank")
        << QByteArray("[BitMapDB]\x1A\n\x1A/p/a.bmp\x1A=T,,1\n\x1A") << a << 1;
    QTest::newRow("a header with blanks and text after it")
        << QByteArray("[X]\n/p/a.bmp=X,,1\n  [ BitMapDB ] t\n/p/a.bmp=T,,2") << a << 2;
    // A bound can fall right before this bracket. A part that took its own start for a line start
    // would see a header [X] there and end the section too early.
    QTest::newRow("a bracket inside a line is no header")
        << QByteArray("[BitMapDB]\n/p/b.bmp=[X],,1\n/p/a.bmp=T,,2\n") << a << 2;
    QTest::newRow("code page 932") << QByteArray("[BitMapDB]\r\n/p/") + kSoCp932
            + ".bmp=" + kUmiCp932 + ",,1\r\n/p/" + kSoCp932 + ".bmp=" + kUmiCp932 + ",,2\r\n"
                                   << QStringLiteral("/p/ソ.bmp") << 1;
    // The mark is three bytes long, so with one byte to a part it is itself split between parts.
    QTest::newRow("UTF-8 with its mark")
        << QString("\uFEFF[BitMapDB]\n/p/海.bmp=海,,2\n[System]\n").toUtf8()
        << QStringLiteral("/p/海.bmp") << 2;
    // Dropping the mark leaves a key line without a section above it, which must not be found.
    QTest::newRow("a mark alone is no section")
        << QByteArray("\xEF\xBB\xBF/p/a.bmp=T,,2\n") << a << 0;
    QTest::newRow("the last line without its end")
        << QByteArray("[BitMapDB]\n/p/b.bmp=B,,1\n/p/a.bmp=T,,2") << a << 2;
}

void TestKeyedEntry::partBorders()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, path);
    QFETCH(int, position);
    const KeyedEntry whole = readKeyedEntry(file, path);
    // Without this check the whole read and the split read could be wrong in the same way and
    // still agree.
    QCOMPARE(whole.position, position);
    const size_t n = size_t(file.size());
    // As many parts as bytes gives parts of one byte; n / 2 + 1 and n / 3 + 1 make them about two
    // and three bytes long, so that the bounds move against the lines.
    for (const size_t parts : {n, n / 2 + 1, n / 3 + 1, size_t(4)})
        for (const qsizetype chunk : {1, 3, 64}) {
            const KeyedEntry split = readFromDisk(file, path, {parts, chunk});
            // The rows state only a position, so "registered" is checked against the whole read.
            // The message names the split, which the row's name does not tell.
            QVERIFY2(split.registered == whole.registered && split.position == whole.position,
                     qPrintable(QStringLiteral("%1 parts, reads of %2").arg(parts).arg(chunk)));
        }
}

// A file that does not exist is reported through "exists", and its entry is simply not registered.
// No plan is passed, so this also runs the default one.
void TestKeyedEntry::missingFileIsNotRegistered()
{
    QTemporaryDir dir;
    const KeyedRead read = readKeyedEntryFile(dir.filePath(QStringLiteral("ZENTORA.INI")),
                                              QStringLiteral("/p/a.bmp"));
    QVERIFY(!read.file.exists);
    QVERIFY(!read.entry.registered);
}

QTEST_GUILESS_MAIN(TestKeyedEntry)
#include "tst_keyedentry.moc"
