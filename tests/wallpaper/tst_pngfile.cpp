// The PNG handed to desktops, read back with Qt's PNG reader (libpng): the
// pixels the program decoded, exactly, for any width and however much the
// compressed rows fill.
#include "OwnDecoding.h"

#include "desktop/wallpaper/PngFile.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace zentora::wallpaper;

class TestPngFile : public QObject {
    Q_OBJECT

private slots:
    void readsBackAsDecoded_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("noise"); // incompressible: the output outgrows zlib's buffer
        QTest::newRow("one pixel") << 1 << 1 << false;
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
};

QTEST_GUILESS_MAIN(TestPngFile)
#include "tst_pngfile.moc"
