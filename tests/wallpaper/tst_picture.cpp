#include "BmpWriter.h"

#include "desktop/wallpaper/Picture.h"
#include "desktop/wallpaper/QtPictureReader.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zentora::wallpaper;
using bmpwriter::Kind;

namespace {

// A BMP file put together field by field, for the kinds BmpWriter does not
// write: what a header says need not be what a writer would choose.
struct RawBmp {
    int infoSize = 40;
    int width = 7;
    int height = 5; // negative: top-down
    int bitCount = 24;
    int compression = 0;
    int coloursUsed = 0;
    QList<quint32> masks; // after a 40-byte header, or inside a longer one
    QList<QRgb> palette;
    QByteArray pixels;

    QByteArray encode() const
    {
        using bmpwriter::put16;
        using bmpwriter::put32;
        QByteArray info;
        put32(info, infoSize);
        if (infoSize == 12) {
            put16(info, width);
            put16(info, height);
            put16(info, 1);
            put16(info, bitCount);
        } else {
            put32(info, width);
            put32(info, height);
            put16(info, 1);
            put16(info, bitCount);
            put32(info, compression);
            put32(info, pixels.size());
            put32(info, 2835);
            put32(info, 2835);
            put32(info, coloursUsed);
            put32(info, 0);
            for (const quint32 m : masks)
                put32(info, m);
            if (infoSize >= 108) {
                while (info.size() < 40 + 16)
                    put32(info, 0);
                put32(info, 0x73524742); // "sRGB"
            }
            info.resize(qMax<qsizetype>(info.size(), infoSize), '\0');
        }
        for (const QRgb c : palette) {
            info.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            if (infoSize != 12)
                info.append('\0');
        }
        QByteArray out("BM");
        put32(out, 14 + info.size() + pixels.size());
        put32(out, 0);
        put32(out, 14 + info.size());
        return out + info + pixels;
    }
};

// Bytes that look like nothing in particular, the same in every run.
QByteArray noise(int size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    return out;
}

QList<QRgb> colours(int n)
{
    QList<QRgb> out;
    for (int i = 0; i < n; ++i)
        out << qRgb((i * 37) & 255, (i * 91 + 40) & 255, (i * 53 + 7) & 255);
    return out;
}

// Rows of `width` pixels of `bitCount` bits, padded to 32 bits.
QByteArray rows(int width, int height, int bitCount, quint32 seed, quint8 indexLimit = 0)
{
    const int stride = ((width * bitCount + 31) / 32) * 4;
    QByteArray out = noise(stride * height, seed);
    if (indexLimit > 0 && bitCount == 8) {
        for (char &c : out)
            c = char(uchar(c) % indexLimit);
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(bmpwriter::Kind)
Q_DECLARE_METATYPE(zentora::wallpaper::LoadResult)

class TestPicture : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString writeFile(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        if (!bmpwriter::write(path, data))
            return QString();
        return path;
    }

    static QImage toImage(const Picture &picture)
    {
        QImage image(picture.width(), picture.height(), QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            picture.readRow(y, 0, picture.width(), reinterpret_cast<quint32 *>(image.scanLine(y)));
        return image;
    }

private slots:
    void decodesEveryDepth_data()
    {
        QTest::addColumn<int>("bitCount");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("1 bit") << 1 << Kind::Plain;
        QTest::newRow("4 bits") << 4 << Kind::Plain;
        QTest::newRow("8 bits") << 8 << Kind::Plain;
        QTest::newRow("8 bits RLE") << 8 << Kind::Rle8;
        QTest::newRow("8 bits OS/2 header") << 8 << Kind::CoreHeader;
        QTest::newRow("16 bits") << 16 << Kind::Plain;
        QTest::newRow("16 bits, bit fields") << 16 << Kind::BitFields;
        QTest::newRow("24 bits") << 24 << Kind::Plain;
        QTest::newRow("24 bits, top down") << 24 << Kind::TopDown;
        QTest::newRow("32 bits") << 32 << Kind::Plain;
        QTest::newRow("32 bits, bit fields") << 32 << Kind::BitFields;
        QTest::newRow("32 bits, top down") << 32 << Kind::TopDown;
    }
    void decodesEveryDepth()
    {
        QFETCH(int, bitCount);
        QFETCH(Kind, kind);
        // 1 bit holds two colours only; odd sizes exercise the row padding.
        const QImage expected = bitCount == 1
            ? bmpwriter::quadrants(9, 7, 0xff000000, 0xffffffff, 0xffffffff, 0xff000000)
            : bmpwriter::quadrants(9, 7);
        const QString path = writeFile(QStringLiteral("p%1-%2.bmp").arg(bitCount).arg(int(kind)),
                                       bmpwriter::encode(expected, bitCount, kind));
        QVERIFY(!path.isEmpty());
        const LoadedPicture loaded = Picture::load(path, 0, nullptr);
        QCOMPARE(loaded.result, LoadResult::Ok);
        const Picture &picture = loaded.picture;
        const QImage got = toImage(picture);
        QCOMPARE(got.size(), expected.size());
        // Five bits a channel cannot hold 255 exactly; readers widen it differently.
        const int tolerance = bitCount == 16 ? 8 : 0;
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x) {
                const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
                if (qAbs(qRed(a) - qRed(b)) > tolerance || qAbs(qGreen(a) - qGreen(b)) > tolerance
                    || qAbs(qBlue(a) - qBlue(b)) > tolerance || qAlpha(a) != 255)
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(a, 8, 16)
                                         .arg(b, 8, 16)));
            }
        }
    }

    // The kinds of BMP where Qt's own reader is right decode to what it makes
    // of them (laid on the background where there is alpha, as the desktops
    // show it).
    void matchesQtsReader_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("reference"); // what Qt reads; empty: the file itself
        const auto add = [](const char *name, const RawBmp &bmp,
                            const RawBmp *reference = nullptr) {
            QTest::newRow(name) << bmp.encode() << (reference ? reference->encode() : QByteArray());
        };
        RawBmp b;

        b = {};
        b.bitCount = 1;
        b.palette = colours(2);
        b.pixels = rows(7, 5, 1, 1);
        add("1 bit", b);
        b = {};
        b.bitCount = 4;
        b.palette = colours(16);
        b.pixels = rows(7, 5, 4, 2);
        add("4 bits", b);
        b.coloursUsed = 5;
        b.palette = colours(5);
        add("4 bits, indexes beyond a short palette", b);
        b = {};
        b.bitCount = 8;
        b.palette = colours(256);
        b.pixels = rows(7, 5, 8, 3);
        add("8 bits", b);
        b.coloursUsed = 20;
        b.palette = colours(20);
        b.pixels = rows(7, 5, 8, 3, 30);
        add("8 bits, indexes beyond a short palette", b);
        b.height = -5;
        add("8 bits, top down", b);

        // Runs, absolute runs of odd length (padded to a word), ends of rows
        // and the end of the picture. (Where codes skip pixels, Qt's reader
        // leaves whatever its memory held: nothing to compare with.)
        b = {};
        b.bitCount = 8;
        b.compression = 1;
        b.palette = colours(8);
        b.coloursUsed = 8;
        b.width = 5;
        b.height = 3;
        b.pixels = QByteArray::fromHex("0202"
                                       "0003"
                                       "05060700"
                                       "0000"
                                       "0004"
                                       "01020304"
                                       "0107"
                                       "0000"
                                       "0005"
                                       "0706050403"
                                       "00"
                                       "0001");
        add("RLE8", b);
        b = {};
        b.bitCount = 4;
        b.compression = 2;
        b.palette = colours(16);
        b.width = 5;
        b.height = 3;
        b.pixels = QByteArray::fromHex("0512"
                                       "0000"
                                       "0003"
                                       "3450"
                                       "029a"
                                       "0000"
                                       "0005"
                                       "fedc"
                                       "b000"
                                       "0001");
        add("RLE4", b);

        // 16 bits and channels wider than 8 bits are not compared with Qt's
        // reader, which widens 5 bits to 248 and makes 10 bits black: the
        // picture corpus checks them against another decoder.

        b = {};
        b.bitCount = 24;
        b.pixels = rows(7, 5, 24, 5);
        add("24 bits", b);
        b.height = -5;
        add("24 bits, top down", b);

        b = {};
        b.bitCount = 32;
        b.pixels = rows(7, 5, 32, 6);
        add("32 bits, the fourth byte ignored", b);
        b.compression = 3;
        b.masks = {0x000000ff, 0x0000ff00, 0x00ff0000};
        add("32 bits, bit fields in another order", b);
        b.infoSize = 124;
        b.masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
        add("32 bits, alpha (version 5 header)", b);
        b.height = -5;
        add("32 bits, alpha, top down", b);
        // Qt 6.4 reads no alpha bit fields (compression 6): they mean what
        // the same masks mean in a version 5 header.
        b = {};
        b.bitCount = 32;
        b.compression = 6;
        b.pixels = rows(7, 5, 32, 7);
        b.masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
        RawBmp v5 = b;
        v5.infoSize = 124;
        v5.compression = 3;
        add("32 bits, alpha bit fields after a 40-byte header", b, &v5);
        b = {};
        b.bitCount = 32;
        b.infoSize = 108;
        b.pixels = rows(7, 5, 32, 8);
        b.masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
        add("32 bits, no compression, version 4 header with masks", b);

        b = {};
        b.infoSize = 12;
        b.bitCount = 1;
        b.palette = colours(2);
        b.pixels = rows(7, 5, 1, 9);
        add("OS/2 1 bit", b);
        b.bitCount = 8;
        b.palette = colours(256);
        b.pixels = rows(7, 5, 8, 10);
        add("OS/2 8 bits", b);
        b.bitCount = 24;
        b.palette = {};
        b.pixels = rows(7, 5, 24, 11);
        add("OS/2 24 bits", b);
    }
    void matchesQtsReader()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, reference);
        const quint32 background = 0x336699;
        QBuffer buffer(reference.isEmpty() ? &file : &reference);
        buffer.open(QIODevice::ReadOnly);
        QImage expected = QImageReader(&buffer, "bmp").read();
        QVERIFY(!expected.isNull());
        if (expected.hasAlphaChannel()) {
            QImage flat(expected.size(), QImage::Format_RGB32);
            flat.fill(QColor::fromRgb(background));
            QPainter painter(&flat);
            painter.drawImage(0, 0, expected);
            painter.end();
            expected = flat;
        } else {
            expected.convertTo(QImage::Format_RGB32);
        }

        const QString path = writeFile(QStringLiteral("qt.bmp"), file);
        const LoadedPicture loaded = Picture::load(path, background, nullptr);
        QCOMPARE(loaded.result, LoadResult::Ok);
        const QImage got = toImage(loaded.picture);
        QCOMPARE(got.size(), expected.size());
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x) {
                const QRgb a = got.pixel(x, y), e = expected.pixel(x, y) | 0xff000000u;
                if (a != e)
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, Qt reads %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(a, 8, 16)
                                         .arg(e, 8, 16)));
            }
        }
    }

    void readsPartOfARow()
    {
        const QImage image = bmpwriter::quadrants(10, 4);
        const QString path = writeFile(QStringLiteral("part.bmp"), bmpwriter::encode(image, 24));
        const LoadedPicture loaded = Picture::load(path, 0, nullptr);
        QCOMPARE(loaded.result, LoadResult::Ok);
        const Picture &picture = loaded.picture;
        quint32 row[4] = {};
        picture.readRow(3, 3, 4, row); // bottom row, across the middle
        QCOMPARE(row[0], 0xff00ff00u);
        QCOMPARE(row[1], 0xff00ff00u);
        QCOMPARE(row[2], 0xffffffffu);
        QCOMPARE(row[3], 0xffffffffu);
    }

    void keepsItsPixelsWhenTheFileIsRewritten_data()
    {
        QTest::addColumn<bool>("truncate");
        QTest::newRow("cut to nothing, as a copy over it starts") << true;
        QTest::newRow("other pixels written over it") << false;
    }
    void keepsItsPixelsWhenTheFileIsRewritten()
    {
        // A mapped file turns into SIGBUS once it is cut short under the
        // reader; the rows already read must be the ones that were there.
        QFETCH(bool, truncate);
        const QImage image = bmpwriter::quadrants(600, 400);
        const QString path
            = writeFile(QStringLiteral("rewritten.bmp"), bmpwriter::encode(image, 24));
        const LoadedPicture loaded = Picture::load(path, 0, nullptr);
        QCOMPARE(loaded.result, LoadResult::Ok);
        QFile file(path);
        if (truncate) {
            QVERIFY(file.resize(0));
        } else {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(100));
            QVERIFY(file.write(QByteArray(file.size() - 100, '\x55')) > 0);
            file.close();
        }
        QCOMPARE(toImage(loaded.picture), image);
    }

    // A file is read by its content, not its name: a PNG named .bmp is a
    // PNG, read where a reader of other formats is at hand and named where not.
    void otherFormatsByContent()
    {
        const QString path = dir.filePath(QStringLiteral("p.bmp"));
        QVERIFY(bmpwriter::quadrants(6, 4).save(path, "PNG"));
        const LoadedPicture without = Picture::load(path, 0, nullptr);
        QCOMPARE(without.result, LoadResult::Unsupported);
        QVERIFY2(without.reason.contains(QLatin1String("PNG")), qPrintable(without.reason));
        const LoadedPicture with = Picture::load(path, 0, &readOtherFormatWithQt);
        QCOMPARE(with.result, LoadResult::Ok);
        QCOMPARE(toImage(with.picture), bmpwriter::quadrants(6, 4));
    }

    void refusesWhatIsNoPicture_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<LoadResult>("result");
        const QByteArray good24 = bmpwriter::encode(bmpwriter::quadrants(8, 8), 24);
        const QByteArray good8 = bmpwriter::encode(bmpwriter::quadrants(8, 8), 8);
        QTest::newRow("text renamed .bmp")
            << QByteArray("just some text\n") << LoadResult::NotAnImage;
        QTest::newRow("empty file") << QByteArray() << LoadResult::NotAnImage;
        QTest::newRow("24 bits cut short")
            << good24.left(good24.size() - 10) << LoadResult::Truncated;
        QTest::newRow("8 bits cut short") << good8.left(good8.size() - 10) << LoadResult::Truncated;
        QTest::newRow("headers only") << good24.left(54) << LoadResult::Truncated;
        QTest::newRow("header cut short") << good24.left(30) << LoadResult::Truncated;
        QByteArray huge = good24;
        qToLittleEndian<qint32>(100000, huge.data() + 18);
        qToLittleEndian<qint32>(100000, huge.data() + 22);
        QTest::newRow("size beyond reason") << huge << LoadResult::TooLarge;
        QByteArray zeroWidth = good24;
        qToLittleEndian<qint32>(0, zeroWidth.data() + 18);
        QTest::newRow("zero width") << zeroWidth << LoadResult::Broken;
        QByteArray badDepth = good24;
        qToLittleEndian<quint16>(7, badDepth.data() + 28);
        QTest::newRow("7 bits per pixel") << badDepth << LoadResult::Broken;
        QByteArray badOffset = good24;
        qToLittleEndian<quint32>(20, badOffset.data() + 10);
        QTest::newRow("pixels inside the header") << badOffset << LoadResult::Broken;
    }
    void refusesWhatIsNoPicture()
    {
        QFETCH(QByteArray, content);
        QFETCH(LoadResult, result);
        const QString path = writeFile(QStringLiteral("bad.bmp"), content);
        QVERIFY(!path.isEmpty());
        const LoadedPicture loaded = Picture::load(path, 0, nullptr);
        QCOMPARE(loaded.result, result);
        const Picture &picture = loaded.picture;
        QVERIFY(picture.isNull());
    }

    void missingFile()
    {
        const LoadedPicture loaded
            = Picture::load(dir.filePath(QStringLiteral("nowhere.bmp")), 0, nullptr);
        QCOMPARE(loaded.result, LoadResult::Missing);
    }

    void refusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("device") << "device";
    }
    void refusesWhatIsNoFile()
    {
        QFETCH(QString, kind);
        QString path = QStringLiteral("/dev/zero");
        if (kind == QLatin1String("folder")) {
            path = dir.filePath(QStringLiteral("folder.bmp"));
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("fifo")) {
            path = dir.filePath(QStringLiteral("pipe.bmp"));
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        }
        const LoadedPicture loaded = Picture::load(path, 0, nullptr);
        QCOMPARE(loaded.result, LoadResult::NotAFile); // and it returns at all
    }

    void headerFields_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("topDown");
        QTest::addColumn<qint64>("rowStride");
        QTest::addColumn<bool>("direct");
        const QImage img = bmpwriter::quadrants(5, 3);
        QTest::newRow("24 bits") << bmpwriter::encode(img, 24) << 5 << 3 << false << qint64(16)
                                 << true;
        QTest::newRow("24 bits top down")
            << bmpwriter::encode(img, 24, Kind::TopDown) << 5 << 3 << true << qint64(16) << true;
        QTest::newRow("32 bits") << bmpwriter::encode(img, 32) << 5 << 3 << false << qint64(20)
                                 << true;
        QTest::newRow("32 bit fields")
            << bmpwriter::encode(img, 32, Kind::BitFields) << 5 << 3 << false << qint64(20) << true;
        QTest::newRow("16 bits") << bmpwriter::encode(img, 16) << 5 << 3 << false << qint64(12)
                                 << false;
        QTest::newRow("4 bits") << bmpwriter::encode(img, 4) << 5 << 3 << false << qint64(4)
                                << false;
        QTest::newRow("OS/2 8 bits")
            << bmpwriter::encode(img, 8, Kind::CoreHeader) << 5 << 3 << false << qint64(8) << false;
    }
    void headerFields()
    {
        QFETCH(QByteArray, file);
        const auto header
            = parseBmpHeader(reinterpret_cast<const uchar *>(file.constData()), file.size());
        QVERIFY(header);
        QTEST(header->width, "width");
        QTEST(header->height, "height");
        QTEST(header->topDown, "topDown");
        QTEST(header->rowStride, "rowStride");
        QTEST(isDirectBmp(*header), "direct");
    }
};

QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
