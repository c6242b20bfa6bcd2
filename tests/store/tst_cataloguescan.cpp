// A large settings file is scanned in parts on several threads, each part
// read without knowing which section it lies in: the parts put together must
// give what the scan line by line gives, wherever the borders fall.
#include "store/CatalogueScan.h"

#include <QtTest>

#include <numeric>

#include "Cp932.h"

using namespace zentora::store;
using zentora::test::Cp932;

namespace {

// Low byte first and without a byte order mark, which the caller puts in front. Each byte is added
// as an array of length 1, so the zero high byte of ASCII text is kept: "[" gives 5B 00.
QByteArray utf16(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes += QByteArray(1, char(c.unicode() & 0xFF)) + QByteArray(1, char(c.unicode() >> 8));
    return bytes;
}

// What differs between two scans, or empty.
QString difference(const ScannedLines &a, const ScannedLines &b)
{
    // The first scan is the expected one, and messages give the second scan's value before "not".
    // Unequal sizes must return here, since the loop below uses one index for both lists.
    if (a.records.size() != b.records.size())
        return QStringLiteral("%1 records, not %2").arg(b.records.size()).arg(a.records.size());
    for (size_t i = 0; i < a.records.size(); ++i) {
        // Positions are compared, not text: both scans come from the same TextFile, so equal
        // offsets mean equal bytes.
        const Record &x = a.records[i];
        const Record &y = b.records[i];
        if (x.start != y.start || x.size() != y.size() || x.eolSize() != y.eolSize()
            || x.equals != y.equals || x.comma != y.comma || x.codec() != y.codec())
            return QStringLiteral("record %1 differs (line at %2, not %3)")
                .arg(i)
                .arg(y.start)
                .arg(x.start);
    }
    // Either field can cause this message; if it shows the same number twice, insertNeedsEol is
    // what differs.
    if (a.insertAt != b.insertAt || a.insertNeedsEol != b.insertNeedsEol)
        return QStringLiteral("insert at %1, not %2").arg(b.insertAt).arg(a.insertAt);
    if (a.lastLineLacksEol != b.lastLineLacksEol)
        return QStringLiteral("last line's end told otherwise");
    if (a.system.size() != b.system.size())
        return QStringLiteral("%1 system values, not %2").arg(b.system.size()).arg(a.system.size());
    for (qsizetype i = 0; i < a.system.size(); ++i)
        if (a.system[i].name != b.system[i].name || a.system[i].value != b.system[i].value)
            return QStringLiteral("system value %1 differs").arg(i);
    return {};
}

} // namespace

// Qt Test runs each test slot once for every row of the _data slot with the same name.
class TestCatalogueScan final : public QObject {
    Q_OBJECT

private slots:
    void bordersAnywhere_data();
    void bordersAnywhere();
    void largeFile_data();
    void largeFile();
};

void TestCatalogueScan::bordersAnywhere_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("entries"); // so that a fixture shows what it is meant to

    // Counted are /a.bmp, /b.bmp and /c, whose comma has nothing after it; "no comma=here" is not.
    QTest::newRow("entries, blanks, a line without comma")
        << QByteArray("[BitMapDB]\n/a.bmp=A,x,1\n\n  \t\n/b.bmp=B,,2\nno comma=here\n/c=C,\n") << 3;
    QTest::newRow("duplicate keys and titles kept in file order")
        << QByteArray("[BitMapDB]\n/a.bmp=A,1,1\n/a.bmp=A,2,1\n/A.BMP=A,3,2\n") << 3;
    QTest::newRow("entries before the section are none")
        << QByteArray("/x.bmp=X,,1\n[Other]\n/y.bmp=Y,,1\n[BitMapDB]\n/a.bmp=A,,1\n") << 1;
    // Only [System] ends the section, not [Other]: the three are /a, k=v,w and /b, while /c comes
    // too late.
    QTest::newRow("a second [BitMapDB] goes on, [System] ends it")
        << QByteArray("[BitMapDB]\n/a=A,,1\n[Other]\nk=v,w\n[bitmapdb]\n/b=B,,1\n\n"
                      "[System]\nWidth=100\nWidth=200\n[BitMapDB]\n/c=C,,1\n")
        << 3;
    // A [System] ahead of the section doesn't close it, but the one after /a does, so /b is not
    // counted.
    QTest::newRow("[System] before the section, the second one not read")
        << QByteArray("[System]\nHeight = 5 \n\n[BitMapDB]\n/a=A,,1\n[ System ]\nHeight=9\n"
                      "[BitMapDB]\n/b=B,,1\n")
        << 1;
    // A "[" without "]" is no header, so "[no end=X,,1" and "[=Y,,2" count as entries beside /a
    // and /b.
    QTest::newRow("headers with blanks, text after ], lines only looking like one")
        << QByteArray(" [ BitMapDB ] tail\n/a=A,,1\n[no end=X,,1\n  [=Y,,2\n\x1A[BitMapDB]\n"
                      "/b=B,,1\n")
        << 4;
    QTest::newRow("CR LF, CR alone and LF mixed, ^Z as a blank")
        << QByteArray("[BitMapDB]\r\n/a=A,,1\r/b=B,,1\n/c=C,,1\r\n\r\n\x1A\r\n/d=D,,1\r\r\n"
                      "[System]\r\nX=1\r")
        << 4;
    // /b counts although it stands under [Other], as the section is still open there.
    QTest::newRow("the block's last filled line before a blank stretch")
        << QByteArray("[BitMapDB]\n/a=A,,1\nnot an entry\n\n\n[Other]\n\n/b=B,,1\n") << 2;
    QTest::newRow("the last line without a line end")
        << QByteArray("[BitMapDB]\n/a=A,,1\n/b=B,,2") << 2;
    QTest::newRow("a header alone, no line end") << QByteArray("[BitMapDB]") << 0;
    QTest::newRow("nothing but blank lines") << QByteArray("\n\r\n  \n") << 0;
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[BitMapDB]\n/a=日本,海,1\n") << 1;
    QTest::newRow("code page 932 from Windows")
        << Cp932(u"[BitMapDB]\r\nc:\\umi.bmp=海,夏の海,1\r\nc:\\ｶﾜ.bmp=ｶﾜｾﾐ,,2\r\n"
                 "[System]\r\nFont=ＭＳ ゴシック\r\n"_qs)
        << 2;
    // In this encoding odd borders fall inside a character.
    QTest::newRow("UTF-16, scanned whole")
        << QByteArray("\xFF\xFE", 2) + utf16(u"[BitMapDB]\r\n/a=A,,1\r\n"_qs) << 1;
}

void TestCatalogueScan::bordersAnywhere()
{
    QFETCH(QByteArray, file);
    QFETCH(int, entries);
    const TextFile text(file);
    const ScannedLines whole = scanCatalogueOneThread(text);
    // Comparing the scans can't show a mistake both make, so the reference is first checked
    // against a fixed count.
    QCOMPARE(int(whole.records.size()), entries);
    // One border at every byte, inside CR LF pairs and headers included.
    for (qsizetype at = 0; at <= file.size(); ++at) {
        const QString diff = difference(whole, scanCatalogueInParts(text, {at}));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("border at %1: %2").arg(at).arg(diff)));
    }
    // And a border at every byte at once: every line a part of its own.
    std::vector<qsizetype> everywhere(size_t(file.size()));
    // Fills in 0 to size - 1, rising; the border at the very end is tried only in the loop above.
    std::iota(everywhere.begin(), everywhere.end(), qsizetype(0));
    const QString diff = difference(whole, scanCatalogueInParts(text, everywhere));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestCatalogueScan::largeFile_data()
{
    // Large enough for the parts of a real load: the sections change where
    // some part's border is likely to fall.
    QTest::addColumn<QByteArray>("tail"); // after a long [BitMapDB]
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("one long section") << QByteArray() << QByteArray("\n");
    QTest::newRow("[System] in the middle ends it")
        << QByteArray("[System]\nWidth=1\n[Other]\n") << QByteArray("\n");
    QTest::newRow("another section, then [BitMapDB] again, CR LF")
        << QByteArray("[Other]\r\n[BitMapDB]\r\n") << QByteArray("\r\n");
}

void TestCatalogueScan::largeFile()
{
    QFETCH(QByteArray, tail);
    QFETCH(QByteArray, lineEnd);
    QByteArray half;
    // The size is tested before a whole line is added, so half ends with a line end at 3 MiB or
    // just over, and the header opening the tail starts its own line.
    for (int i = 0; half.size() < (3 << 20); ++i) {
        const QByteArray n = QByteArray::number(i);
        half.append("/p/wallpaper-").append(n).append(".bmp=壁紙 ").append(n).append(",comment,");
        half.append(QByteArray::number(i % 3)).append(lineEnd);
    }
    // Using half twice makes more than 6 MiB and repeats every key, with the tail's headers near
    // the middle.
    const TextFile text("[BitMapDB]" + lineEnd + half + tail + half);
    // No borders are passed here: scanCatalogue divides the file itself.
    const QString diff = difference(scanCatalogueOneThread(text), scanCatalogue(text));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

QTEST_GUILESS_MAIN(TestCatalogueScan)
#include "tst_cataloguescan.moc"
