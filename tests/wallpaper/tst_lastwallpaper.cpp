// The last wallpaper the program set, kept for `zentora --restore` in a small
// state file of its own.
#include "desktop/wallpaper/Environment.h"
#include "desktop/wallpaper/LastWallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

using namespace zentora::wallpaper;
using zentora::store::Placement;

Q_DECLARE_METATYPE(zentora::wallpaper::LastWallpaper)

class TestLastWallpaper : public QObject {
    Q_OBJECT

private slots:
    void roundTrips_data()
    {
        QTest::addColumn<LastWallpaper>("last");
        QTest::newRow("centred") << LastWallpaper{QStringLiteral("/home/u/pics/a.bmp"),
                                                  Placement::Centred};
        QTest::newRow("tiled, Japanese and blanks")
            << LastWallpaper{QStringLiteral("/home/u/写真/夏 の 海.bmp"), Placement::Tiled};
        QTest::newRow("a line break in the name")
            << LastWallpaper{QStringLiteral("/home/u/two\nlines.bmp"), Placement::Centred};
        QTest::newRow("no wallpaper") << LastWallpaper{};
    }
    void roundTrips()
    {
        QFETCH(LastWallpaper, last);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("state/zentora/last-wallpaper"));
        QVERIFY(writeLastWallpaper(file, last));
        const auto back = readLastWallpaper(file);
        QVERIFY(back);
        QCOMPARE(*back, last);
        // Written again, it is replaced, not added to.
        QVERIFY(writeLastWallpaper(file, {QStringLiteral("/b.bmp"), Placement::Tiled}));
        QCOMPARE(readLastWallpaper(file)->path, QStringLiteral("/b.bmp"));
    }

    void refusesWhatItDidNotWrite_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown word") << QByteArray("stretched\n/a.bmp\n");
        QTest::newRow("relative path") << QByteArray("centred\na.bmp\n");
        QTest::newRow("placement without a path") << QByteArray("tiled\n");
        QTest::newRow("ask each time") << QByteArray("0\n/a.bmp\n");
    }
    void refusesWhatItDidNotWrite()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("last-wallpaper"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QVERIFY(!readLastWallpaper(file));
        QVERIFY(!readLastWallpaper(dir.filePath(QStringLiteral("missing"))));
    }

    void takesNothingButItsOwnFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("file over 64 KiB") << "large";
    }
    void takesNothingButItsOwnFile()
    {
        // What stands in the state file's place counts as no last wallpaper:
        // reading it neither waits (a FIFO's open would, until a writer came)
        // nor takes it for ours. Setting a wallpaper leaves anything but a
        // regular file as it is, and replaces an oversized file.
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("last-wallpaper"));
        const QByteArray name = QFile::encodeName(file);
        const QByteArray large = "centred\n/" + QByteArray(70 << 10, 'a') + ".bmp\n";
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(file));
        else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(large), large.size());
        }

        auto read = std::async(std::launch::async, [&] { return readLastWallpaper(file); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the blocked open through, so that the test ends.
            const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            read.wait();
            QFAIL("reading waited on what is in the state file's place");
        }
        QVERIFY(!read.get());

        const LastWallpaper next{QStringLiteral("/a.bmp"), Placement::Tiled};
        const bool written = writeLastWallpaper(file, next);
        const QFileInfo after(file);
        QCOMPARE(written, kind == QLatin1String("large"));
        if (kind == QLatin1String("fifo")) {
            struct stat st { };
            QCOMPARE(::lstat(name.constData(), &st), 0);
            QVERIFY(S_ISFIFO(st.st_mode));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(after.isDir());
        } else {
            QCOMPARE(readLastWallpaper(file), std::optional<LastWallpaper>(next));
        }
    }

    void livesUnderTheStateFolder()
    {
        Environment env;
        env.home = QStringLiteral("/home/u");
        QCOMPARE(lastWallpaperFile(env),
                 QStringLiteral("/home/u/.local/state/zentora/last-wallpaper"));
        env.xdgStateHome = QStringLiteral("/var/state");
        QCOMPARE(lastWallpaperFile(env), QStringLiteral("/var/state/zentora/last-wallpaper"));
    }

    void saysWhenItCannotWrite()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("zentora"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(!writeLastWallpaper(blocker + QStringLiteral("/last-wallpaper"), {}));
    }
};

QTEST_GUILESS_MAIN(TestLastWallpaper)
#include "tst_lastwallpaper.moc"
