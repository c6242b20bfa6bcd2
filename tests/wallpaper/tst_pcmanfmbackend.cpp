// LXDE and LXQt against their real desktops: pcmanfm --desktop and
// pcmanfm-qt --desktop on Xvfb, each with a desktop colour of its own that is
// not ours, read back from the screen and from their settings files; and what
// happens when pcmanfm-qt starts again, as at the next login.
#include "BmpWriter.h"
#include "DesktopSession.h"
#include "PictureCorpus.h"

#include "desktop/wallpaper/DesktopWallpaperSetter.h"
#include "desktop/wallpaper/LastWallpaper.h"
#include "desktop/wallpaper/PcmanfmBackend.h"
#include "desktop/wallpaper/Presence.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace zentora::wallpaper;
using test::DesktopSession;
namespace zs = zentora::store;

namespace {

const QSize kScreen(320, 240);

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A desktop program's session: its own colour (blue), as a user may have chosen.
struct Desktop {
    QString name; // XDG_CURRENT_DESKTOP
    QString program;
    QStringList arguments;

    QString settingsFile(const DesktopSession &s) const
    {
        return name == QLatin1String("LXDE")
            ? s.configHome() + QStringLiteral("/pcmanfm/LXDE/desktop-items-0.conf")
            : s.configHome() + QStringLiteral("/pcmanfm-qt/lxqt/settings.conf");
    }
    bool prepare(const DesktopSession &s, const QString &mode) const
    {
        if (name == QLatin1String("LXDE"))
            return writeFile(settingsFile(s),
                             "[*]\nwallpaper_mode=" + mode.toUtf8()
                                 + "\nwallpaper_common=1\ndesktop_bg=#3465a4\ndesktop_fg=#ffffff\n"
                                   "desktop_shadow=#000000\nshow_trash=0\nshow_documents=0\n");
        return writeFile(
            settingsFile(s),
            "[Desktop]\nBgColor=#3465a4\nWallpaperMode=" + mode.toUtf8()
                + "\nWallpaper=\nShowHidden=false\n\n[System]\nIconThemeName=hicolor\n");
    }
    // Why an apply failed, with what the desktop program said and what its
    // settings hold: a refusal is the program's word against ours.
    QByteArray failure(const DesktopSession &s, const QString &what, const ApplyResult &r) const
    {
        return (what + QStringLiteral(": ") + r.reason).toUtf8() + "\n" + program.toUtf8()
            + " said:\n" + s.programLog(program) + settingsFile(s).toUtf8() + " holds:\n"
            + readFile(settingsFile(s));
    }
    // Under openbox, as LXDE and LXQt sessions run it.
    bool start(DesktopSession &s) const
    {
        const bool up = s.startWindowManager(QStringLiteral("openbox"))
            && s.start(program, arguments)
            && DesktopSession::waitFor(
                            [&] { return test::desktopWindowShown(s.display(), program); },
                            test::kRealDesktopTimeLimitMs);
        if (!up) // what the screen held instead, and what the program said
            qWarning("%s\n%s said:\n%s",
                     s.run(QStringLiteral("xwininfo"),
                           {QStringLiteral("-root"), QStringLiteral("-tree")})
                         .out.constData(),
                     qPrintable(program), s.programLog(program).constData());
        return up;
    }
};

const Desktop kLxde{
    QStringLiteral("LXDE"),
    QStringLiteral("pcmanfm"),
    {QStringLiteral("--desktop"), QStringLiteral("--profile"), QStringLiteral("LXDE")}};
const Desktop kLxqt{QStringLiteral("LXQt"),
                    QStringLiteral("pcmanfm-qt"),
                    {QStringLiteral("--desktop"), QStringLiteral("--profile=lxqt")}};

// The setter with the tests' time limit: pcmanfm-qt on a loaded machine
// overran the program's 5 s.
DesktopWallpaperSetter patientSetter(const Environment &env)
{
    DesktopWallpaperSetter setter(env);
    setter.setTimeLimit(test::kRealDesktopTimeLimitMs);
    return setter;
}

bool screenShows(const DesktopSession &s, const QImage &expected)
{
    return DesktopSession::waitFor([&] { return test::sameImage(s.grabScreen(), expected); },
                                   test::kRealDesktopTimeLimitMs);
}

} // namespace

Q_DECLARE_METATYPE(Desktop)

class TestPcmanfmBackend : public QObject {
    Q_OBJECT

private:
    QTemporaryDir files;

    QString bmp(const QString &name, const QImage &image)
    {
        const QString path = files.filePath(name);
        return bmpwriter::write(path, bmpwriter::encode(image, 24)) ? path : QString();
    }

private slots:
    void showsWhatWasAsked_data()
    {
        QTest::addColumn<Desktop>("desktop");
        for (const Desktop &d : {kLxde, kLxqt})
            QTest::newRow(qPrintable(d.name)) << d;
    }
    void showsWhatWasAsked()
    {
        // Centred, tiled and none in turn on one running desktop; the
        // surround and "none" are our black, never the desktop's blue.
        QFETCH(Desktop, desktop);
        DesktopSession s;
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        QVERIFY(desktop.prepare(s, QStringLiteral("stretch")));
        QVERIFY2(desktop.start(s), "the desktop did not come up");
        DesktopWallpaperSetter setter = patientSetter(s.wallpaperEnvironment(desktop.name));
        const QImage picture = bmpwriter::quadrants(40, 20);
        const QString file = bmp(desktop.name + QStringLiteral(" 壁紙,1.bmp"), picture);

        struct Step {
            const char *what;
            bool none;
            bool tiled;
        };
        for (const Step step :
             {Step{"centred", false, false}, Step{"tiled", false, true}, Step{"none", true, false},
              Step{"centred after none", false, false}, Step{"none again", true, false}}) {
            const ApplyResult result = step.none
                ? setter.clear()
                : setter.apply(file, step.tiled ? zs::Placement::Tiled : zs::Placement::Centred);
            QVERIFY2(result.ok, desktop.failure(s, QLatin1String(step.what), result).constData());
            QCOMPARE(result.backend, desktop.name.toLower());
            QVERIFY2(
                screenShows(
                    s, test::expectedScreen(kScreen, step.none ? QImage() : picture, step.tiled)),
                step.what);
        }
        // Only the current picture is kept in the cache.
        QCOMPARE(QDir(s.cacheHome() + QStringLiteral("/zentora")).entryList(QDir::Files).size(), 1);
    }

    // The pictures users have, as LXDE shows them: each format of the corpus
    // centred and tiled on one running desktop, as Pillow decodes it.
    void otherFormats()
    {
        QString error;
        const QList<test::CorpusCase> corpus
            = test::writeCorpus(files.filePath(QStringLiteral("corpus")), &error);
        QVERIFY2(!corpus.isEmpty(), qPrintable(error));
        DesktopSession s;
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        QVERIFY(kLxde.prepare(s, QStringLiteral("stretch")));
        QVERIFY2(kLxde.start(s), "the desktop did not come up");
        DesktopWallpaperSetter setter = patientSetter(s.wallpaperEnvironment(kLxde.name));
        const QStringList formats{QStringLiteral("PNG"), QStringLiteral("JPEG rotated by EXIF"),
                                  QStringLiteral("WebP"), QStringLiteral("GIF first frame"),
                                  QStringLiteral("TIFF")};
        for (const test::CorpusCase &c : corpus) {
            if (!formats.contains(c.name))
                continue;
            for (const bool tiled : {false, true}) {
                const QString what = c.name + (tiled ? QStringLiteral(", tiled") : QString());
                const ApplyResult result
                    = setter.apply(c.path, tiled ? zs::Placement::Tiled : zs::Placement::Centred);
                QVERIFY2(result.ok, kLxde.failure(s, what, result).constData());
                QVERIFY2(screenShows(s, test::expectedScreen(kScreen, c.expected, tiled)),
                         qPrintable(what));
            }
        }
    }

    void samePathNewContent_data() { showsWhatWasAsked_data(); }
    void samePathNewContent()
    {
        QFETCH(Desktop, desktop);
        DesktopSession s;
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        QVERIFY(desktop.prepare(s, QStringLiteral("center")));
        QVERIFY2(desktop.start(s), "the desktop did not come up");
        DesktopWallpaperSetter setter = patientSetter(s.wallpaperEnvironment(desktop.name));
        const QImage first = bmpwriter::quadrants(40, 20);
        const QImage second
            = bmpwriter::quadrants(40, 20, 0xff00ffff, 0xffff00ff, 0xffffff00, 0xff808080);
        const QString file = bmp(QStringLiteral("same.bmp"), first);
        const ApplyResult set = setter.apply(file, zs::Placement::Centred);
        QVERIFY2(set.ok, desktop.failure(s, QStringLiteral("first"), set).constData());
        QVERIFY(screenShows(s, test::expectedScreen(kScreen, first, false)));
        QVERIFY(bmp(QStringLiteral("same.bmp"), second) == file);
        const ApplyResult again = setter.apply(file, zs::Placement::Centred);
        QVERIFY2(again.ok, desktop.failure(s, QStringLiteral("again"), again).constData());
        QVERIFY2(screenShows(s, test::expectedScreen(kScreen, second, false)),
                 "the old content is still shown");
    }

    void lastsWhenTheDesktopStartsAgain_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<QString>("mode"); // the mode the desktop's settings held
        QTest::addColumn<bool>("needsRestore");
        QTest::newRow("LXDE") << kLxde << "color" << false;
        QTest::newRow("LXQt, stretch as installed") << kLxqt << "stretch" << false;
        QTest::newRow("LXQt, none") << kLxqt << "none" << true;
    }
    void lastsWhenTheDesktopStartsAgain()
    {
        QFETCH(Desktop, desktop);
        QFETCH(QString, mode);
        QFETCH(bool, needsRestore);
        DesktopSession s;
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        QVERIFY(desktop.prepare(s, mode));
        QVERIFY2(desktop.start(s), "the desktop did not come up");
        const Environment env = s.wallpaperEnvironment(desktop.name);
        const QImage picture
            = bmpwriter::quadrants(40, 20, 0xff102030, 0xff405060, 0xff708090, 0xffa0b0c0);
        const ApplyResult set = patientSetter(env).apply(bmp(QStringLiteral("lasts.bmp"), picture),
                                                         zs::Placement::Centred);
        QVERIFY2(set.ok, desktop.failure(s, QStringLiteral("set"), set).constData());
        const QImage expected = test::expectedScreen(kScreen, picture, false);
        QVERIFY(screenShows(s, expected));

        // The next login: the desktop ends (writing its settings) and starts.
        s.stopPrograms();
        QVERIFY(desktop.start(s));
        if (!needsRestore)
            QVERIFY2(screenShows(s, expected), "gone after the desktop started again");
        // At login the autostart entry runs `zentora --restore`.
        const ApplyResult restored = patientSetter(env).restore(10000);
        QVERIFY2(restored.ok, desktop.failure(s, QStringLiteral("restore"), restored).constData());
        QVERIFY2(screenShows(s, expected), "not back after --restore");
    }

    void neverRewritesTheDesktopsFile()
    {
        // pcmanfm-qt installed but its desktop not running: "no wallpaper"
        // paints the root, and its settings stay byte for byte as they were.
        DesktopSession s;
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        const QByteArray settings
            = "# chosen by hand\n[Desktop]\nWallpaper=/home/u/pics/a,b.bmp\nWallpaperMode=tile\n"
              "key with space=1\n; the end\n";
        const QString file = kLxqt.settingsFile(s);
        QVERIFY(writeFile(file, settings));
        const ApplyResult result
            = patientSetter(s.wallpaperEnvironment(QStringLiteral("LXQt"))).clear();
        QVERIFY2(result.ok, qPrintable(result.reason));
        QCOMPARE(result.backend, QStringLiteral("xroot"));
        QCOMPARE(readFile(file), settings);
    }

    void screenPictures_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("tiled");
        QTest::addColumn<QList<QRect>>("monitors"); // centred on each
        QTest::newRow("centred, smaller")
            << QSize(12, 10) << QSize(4, 2) << false << QList<QRect>();
        QTest::newRow("centred, odd margins")
            << QSize(11, 9) << QSize(4, 2) << false << QList<QRect>();
        QTest::newRow("centred, larger: its middle")
            << QSize(6, 4) << QSize(10, 8) << false << QList<QRect>();
        QTest::newRow("centred on two monitors")
            << QSize(21, 9) << QSize(4, 2) << false
            << QList<QRect>{QRect(0, 0, 12, 9), QRect(12, 2, 9, 7)};
        QTest::newRow("tiled") << QSize(11, 7) << QSize(4, 2) << true << QList<QRect>();
        QTest::newRow("tiled, larger than the screen")
            << QSize(3, 3) << QSize(4, 4) << true << QList<QRect>();
    }
    void screenPictures()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, picture);
        QFETCH(bool, tiled);
        QFETCH(QList<QRect>, monitors);
        const QImage image = bmpwriter::quadrants(picture.width(), picture.height());
        QImage expected = test::expectedScreen(screen, image, tiled);
        std::vector<zentora::wallpaper::Rect> rects;
        if (!monitors.isEmpty()) {
            expected.fill(Qt::black);
            for (const QRect &m : monitors) {
                rects.push_back({m.x(), m.y(), m.width(), m.height()});
                const QPoint at(m.x() + (m.width() - image.width()) / 2,
                                m.y() + (m.height() - image.height()) / 2);
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        expected.setPixel(at + QPoint(x, y), image.pixel(x, y));
            }
        }
        const QString path = bmp(QStringLiteral("sp.bmp"), image);
        const LoadedPicture loaded = Picture::load(path, 0, nullptr);
        QCOMPARE(loaded.result, LoadResult::Ok);
        const Request request{tiled ? zentora::wallpaper::Placement::Tiled
                                    : zentora::wallpaper::Placement::Centred,
                              path, &loaded.picture};
        // Read back by Qt's reader, as pcmanfm-qt reads it.
        const auto read = [](const QByteArray &file) { return QImage::fromData(file, "BMP"); };
        QVERIFY(test::sameImage(read(screenPicture(request, screen, 0, rects)), expected, 0));
        const Request none{zentora::wallpaper::Placement::None, QString(), nullptr};
        QVERIFY(test::sameImage(read(screenPicture(none, screen, 0x123456)),
                                test::expectedScreen(screen, QImage(), false, 0xff123456), 0));
    }
};

QTEST_GUILESS_MAIN(TestPcmanfmBackend)
#include "tst_pcmanfmbackend.moc"
