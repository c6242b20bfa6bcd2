// The PNG handed to desktops, read back with Qt's PNG reader (libpng): the
// pixels the program decoded, exactly, for any width and however much the
// compressed rows fill; and a monitor's part of the screen's tiling, against
// the tiling drawn from the bitmap itself.
#include "DesktopSession.h"
#include "OwnDecoding.h"

#include "desktop/wallpaper/PngFile.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace zentora::wallpaper;

// Each test writes a generated bitmap to a temporary BMP file, loads it with Picture::load,
// encodes the loaded picture and decodes the PNG bytes again through QImage. The first test takes
// its expected pixels from the same file through ownDecoding, the second from a screen-sized
// tiling of the source image. Both compare in Format_RGB32, so the pixel format the PNG reader
// chooses does not matter.
class TestPngFile : public QObject {
    Q_OBJECT

private slots:
    void readsBackAsDecoded_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("noise"); // incompressible: the output outgrows zlib's buffer
        QTest::newRow("one pixel") << 1 << 1 << false;
        // A 24-bit row of 37 pixels is 111 bytes, which BMP pads to 112; the padding byte must not
        // turn up as picture data.
        QTest::newRow("odd sizes") << 37 << 23 << false;
        QTest::newRow("wide noise") << 1000 << 60 << true;
    }
    void readsBackAsDecoded()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, noise);
        QImage source = bmpwriter::quadrants(width, height);
        if (noise) {
            // The fixed seed repeats the same noise on each run, so a failure can be reproduced.
            QRandomGenerator random(7);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    source.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffff));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.bmp"));
        QVERIFY(bmpwriter::write(path, bmpwriter::encode(source, 24)));
        const LoadedPicture loaded = Picture::load(path, kBackgroundColour, nullptr);
        QVERIFY(!loaded.picture.isNull());
        const QByteArray png = pngFile(loaded.picture);
        QVERIFY(png.startsWith("\x89PNG"));
        QImage read;
        QVERIFY(read.loadFromData(png, "PNG"));
        QCOMPARE(read.convertToFormat(QImage::Format_RGB32), test::ownDecoding(path));
    }

    void tiledPartOfTheScreen_data()
    {
        QTest::addColumn<QSize>("tile");
        QTest::addColumn<QRect>("area");
        QTest::newRow("the first tile") << QSize(37, 23) << QRect(0, 0, 37, 23);
        QTest::newRow("a monitor beside another, lower down")
            << QSize(37, 23) << QRect(1024, 100, 800, 600);
        // 40 % 37 is 3 and 30 % 23 is 7, so the area is columns 3 to 7 and rows 7 to 9 of one
        // tile.
        QTest::newRow("smaller than a tile, inside one") << QSize(37, 23) << QRect(40, 30, 5, 3);
        // Columns 30 to 39 cross the tile edge at 37 and rows 20 to 25 the one at 23, so parts of
        // four tiles meet here.
        QTest::newRow("across a tile's corner") << QSize(37, 23) << QRect(30, 20, 10, 6);
        QTest::newRow("a picture larger than the monitor")
            << QSize(300, 200) << QRect(250, 150, 120, 90);
        QTest::newRow("one pixel") << QSize(1, 1) << QRect(7, 9, 4, 2);
    }
    void tiledPartOfTheScreen()
    {
        QFETCH(QSize, tile);
        QFETCH(QRect, area);
        const QImage source = bmpwriter::quadrants(tile.width(), tile.height());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.bmp"));
        QVERIFY(bmpwriter::write(path, bmpwriter::encode(source, 24)));
        const LoadedPicture loaded = Picture::load(path, kBackgroundColour, nullptr);
        QVERIFY(!loaded.picture.isNull());
        const QByteArray png
            = tiledPngFile(loaded.picture, {area.x(), area.y(), area.width(), area.height()});
        QImage read;
        QVERIFY(read.loadFromData(png, "PNG"));
        // QRect::right() is x + width - 1: for x 30 and width 10 it is 39, so the screen is made
        // 40 wide, just enough to hold the area that is copied out.
        const QImage screen
            = test::expectedScreen(QSize(area.right() + 1, area.bottom() + 1), source, true);
        QCOMPARE(read.convertToFormat(QImage::Format_RGB32), screen.copy(area));
    }
};

QTEST_GUILESS_MAIN(TestPngFile)
#include "tst_pngfile.moc"
