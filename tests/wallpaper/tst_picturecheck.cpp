// The check made before the position dialog opens: only a file the wallpaper
// can be made from passes, anything else says why at once.
#include "BmpWriter.h"

#include "desktop/wallpaper/PictureCheck.h"
#include "desktop/wallpaper/QtPictureReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zentora::wallpaper;

class TestPictureCheck : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void checks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("reason");
        QTest::newRow("24-bit BMP") << "bmp" << true << "";
        // A file is what its content is, whatever its name says.
        QTest::newRow("PNG named .bmp") << "png" << true << "";
        QTest::newRow("missing") << "missing" << false << "ファイルが見つかりません";
        QTest::newRow("a folder") << "folder" << false << "フォルダです";
        QTest::newRow("a named pipe, never opened") << "fifo" << false << "名前付きパイプ";
        QTest::newRow("text") << "text" << false << "画像ファイルではありません";
        QTest::newRow("cut short") << "short" << false << "途中で切れています";
    }
    void checks()
    {
        QFETCH(QString, kind);
        const QString path = dir.filePath(kind + QStringLiteral(".bmp"));
        const QByteArray bmp = bmpwriter::encode(bmpwriter::quadrants(16, 8), 24);
        if (kind == QLatin1String("bmp"))
            QVERIFY(bmpwriter::write(path, bmp));
        else if (kind == QLatin1String("png"))
            QVERIFY(bmpwriter::quadrants(4, 4).save(path, "PNG"));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        else if (kind == QLatin1String("text"))
            QVERIFY(bmpwriter::write(path, "a note, not a picture\n"));
        else if (kind == QLatin1String("short"))
            QVERIFY(bmpwriter::write(path, bmp.left(bmp.size() - 40)));
        const PictureCheck check = checkPicture(path, &readOtherFormatWithQt);
        QTEST(check.ok, "ok");
        QFETCH(QString, reason);
        if (!check.ok) {
            QVERIFY2(check.reason.endsWith(QStringLiteral(" - ") + path)
                         && check.reason.contains(reason),
                     qPrintable(check.reason));
        }
    }
};

QTEST_GUILESS_MAIN(TestPictureCheck)
#include "tst_picturecheck.moc"
