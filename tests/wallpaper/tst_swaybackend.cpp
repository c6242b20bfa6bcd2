// sway against the real compositor: sway on its headless backend, run as an
// unprivileged user (it refuses root), with the setter run as that user too,
// as in a real session; the screen is read back with grim.
#include "BmpWriter.h"
#include "DesktopSession.h"

#include "desktop/wallpaper/CommandBackends.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using test::DesktopSession;
using test::RunOutput;
using test::SessionUser;

namespace {

const QSize kScreen(1280, 720); // the headless output's own mode
const QRgb kConfigured = 0xff102030;

struct Sway {
    std::unique_ptr<DesktopSession> session;
    QString socket;
};

bool startSway(DesktopSession &s)
{
    const QString config = s.home() + QStringLiteral("/sway.conf");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("xwayland disable\noutput * bg #102030 solid_color\n");
    f.close();
    s.setVariable(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    s.setVariable(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    s.setVariable(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    for (const QString &stale :
         QDir(s.runtimeDir())
             .entryList({QStringLiteral("sway-ipc.*"), QStringLiteral("wayland-*")},
                        QDir::System | QDir::Files))
        QFile::remove(s.runtimeDir() + QLatin1Char('/') + stale);
    if (!s.start(QStringLiteral("sway"), {QStringLiteral("-c"), config}))
        return false;
    QString socket;
    const bool up = DesktopSession::waitFor(
        [&] {
            const QStringList found
                = QDir(s.runtimeDir()).entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            if (found.isEmpty() || !QFile::exists(s.runtimeDir() + QStringLiteral("/wayland-1")))
                return false;
            socket = s.runtimeDir() + QLatin1Char('/') + found.first();
            return true;
        },
        20000);
    if (!up)
        return false;
    s.setVariable(QStringLiteral("SWAYSOCK"), socket);
    s.setVariable(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-1"));
    s.setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    // Ready once swaybg shows the configured colour.
    return DesktopSession::waitFor(
        [&] {
            return test::sameImage(s.grabScreen(),
                                   test::expectedScreen(kScreen, QImage(), false, kConfigured));
        },
        20000);
}

} // namespace

class TestSwayBackend : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SessionUser> user;

    std::unique_ptr<DesktopSession> newSession(const QString &cacheHome = QString())
    {
        DesktopSession::Options options;
        options.x11 = false;
        options.bus = false;
        options.user = user.get();
        auto s = std::make_unique<DesktopSession>(options);
        if (!cacheHome.isEmpty()) {
            s->setVariable(QStringLiteral("XDG_CACHE_HOME"),
                           s->home() + QLatin1Char('/') + cacheHome);
            QDir().mkpath(s->home() + QLatin1Char('/') + cacheHome);
            user->own(s->home());
        }
        return s;
    }

    // The setter, as the session's user, with the tests' time limit.
    static RunOutput set(const DesktopSession &s, const QStringList &arguments)
    {
        return s.run(QStringLiteral(APPLY_HELPER),
                     QStringList{QStringLiteral("--time-limit"),
                                 QString::number(test::kRealDesktopTimeLimitMs)}
                         + arguments,
                     test::kRealDesktopTimeLimitMs + 20000);
    }

    static QString picture(const DesktopSession &s, const QString &name, const QImage &image)
    {
        const QString path = s.home() + QLatin1Char('/') + name;
        return bmpwriter::write(path, bmpwriter::encode(image, 24)) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        user = std::make_unique<SessionUser>();
        QVERIFY2(user->isReady(), qPrintable(user->errorString()));
    }
    void cleanupTestCase() { user.reset(); }

    void showsWhatWasAsked_data()
    {
        QTest::addColumn<QString>("cacheHome"); // "" = the usual ~/.cache
        QTest::newRow("usual cache") << "";
        QTest::newRow("cache path with a blank") << "my cache";
        QTest::newRow("cache path sway would expand") << "$HOME cache";
    }
    void showsWhatWasAsked()
    {
        QFETCH(QString, cacheHome);
        const std::unique_ptr<DesktopSession> s = newSession(cacheHome);
        QVERIFY2(s->isReady(), qPrintable(s->errorString()));
        QVERIFY2(startSway(*s), "sway did not come up");
        const QImage first = bmpwriter::quadrants(40, 20);
        const QImage second
            = bmpwriter::quadrants(30, 30, 0xff00ffff, 0xffff00ff, 0xffffff00, 0xff808080);
        // Names sway would take apart; sway is handed plain names.
        const QString a = picture(*s, QStringLiteral("it's (1); $HOME.bmp"), first);
        const QString b = picture(*s, QStringLiteral("壁紙,2.bmp"), second);
        struct Step {
            QStringList arguments;
            QImage shown;
            bool tiled;
        };
        for (const Step &step : {Step{{QStringLiteral("centre"), a}, first, false},
                                 Step{{QStringLiteral("tile"), b}, second, true},
                                 Step{{QStringLiteral("none")}, QImage(), false},
                                 Step{{QStringLiteral("tile"), a}, first, true},
                                 Step{{QStringLiteral("centre"), b}, second, false}}) {
            const RunOutput run = set(*s, step.arguments);
            QVERIFY2(run.exitCode == 0, run.err.constData());
            QCOMPARE(run.out.trimmed(), QByteArray("sway"));
            QVERIFY2(DesktopSession::waitFor(
                         [&] {
                             return test::sameImage(
                                 s->grabScreen(),
                                 test::expectedScreen(kScreen, step.shown, step.tiled));
                         },
                         8000),
                     qPrintable(step.arguments.join(QLatin1Char(' '))));
        }
        // One picture of the program's own at a time, wherever it had to go,
        // holding the last one's pixels.
        QStringList pictures;
        for (const QString &folder :
             {s->environment().value(QStringLiteral("XDG_CACHE_HOME")), s->runtimeDir()}) {
            const QDir dir(folder + QStringLiteral("/zentora"));
            for (const QString &name : dir.entryList({QStringLiteral("sway-a-*")}, QDir::Files))
                pictures << dir.filePath(name);
        }
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(QImage(pictures.first()).convertToFormat(QImage::Format_RGB32),
                 second.convertToFormat(QImage::Format_RGB32));
    }

    void restoresWhenSwayStartsAgain()
    {
        const std::unique_ptr<DesktopSession> s = newSession();
        QVERIFY2(s->isReady(), qPrintable(s->errorString()));
        QVERIFY2(startSway(*s), "sway did not come up");
        const QImage image
            = bmpwriter::quadrants(40, 20, 0xff405060, 0xff708090, 0xffa0b0c0, 0xff000080);
        const RunOutput run
            = set(*s, {QStringLiteral("tile"), picture(*s, QStringLiteral("p.bmp"), image)});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        s->stopPrograms();
        QVERIFY2(startSway(*s), "sway did not come back"); // shows its configured colour again
        const RunOutput restored = set(*s, {QStringLiteral("restore")});
        QVERIFY2(restored.exitCode == 0, restored.err.constData());
        QVERIFY(DesktopSession::waitFor(
            [&] {
                return test::sameImage(s->grabScreen(), test::expectedScreen(kScreen, image, true));
            },
            8000));
    }

    void goneSwayIsNotThere()
    {
        // SWAYSOCK left over from a session that ended: nothing to set.
        const std::unique_ptr<DesktopSession> s = newSession();
        QVERIFY2(s->isReady(), qPrintable(s->errorString()));
        s->setVariable(QStringLiteral("SWAYSOCK"),
                       s->runtimeDir() + QStringLiteral("/sway-ipc.0.1.sock"));
        s->setVariable(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-1"));
        const RunOutput run = set(*s, {QStringLiteral("none")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("sway does not answer"), run.err.constData());
    }

    void plainPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("plain");
        QTest::newRow("ordinary") << "/home/u/Pictures/sea-2_b.v1.bmp" << true;
        QTest::newRow("one blank") << "/home/u/my pics/a.bmp" << true;
        QTest::newRow("two blanks") << "/home/u/my  pics/a.bmp" << false;
        QTest::newRow("ends in a blank") << "/home/u/a.bmp " << false;
        QTest::newRow("dollar") << "/home/u/$HOME.bmp" << false;
        QTest::newRow("backquote") << "/home/u/`id`.bmp" << false;
        QTest::newRow("quote") << "/home/u/it's.bmp" << false;
        QTest::newRow("semicolon") << "/a;b.bmp" << false;
        QTest::newRow("comma") << "/a,b.bmp" << false;
        QTest::newRow("star") << "/a*.bmp" << false;
        QTest::newRow("tilde") << "~/a.bmp" << false;
        QTest::newRow("tab") << "/a\tb.bmp" << false;
        QTest::newRow("Japanese") << "/home/u/壁紙.bmp" << false;
        QTest::newRow("empty") << "" << false;
    }
    void plainPaths()
    {
        QFETCH(QString, path);
        QTEST(zentora::wallpaper::isPlainPath(path), "plain");
    }
};

QTEST_GUILESS_MAIN(TestSwayBackend)
#include "tst_swaybackend.moc"
