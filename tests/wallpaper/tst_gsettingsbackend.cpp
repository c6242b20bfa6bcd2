// GNOME, Cinnamon and MATE on their real schemas and dconf, with their real
// desktops: GNOME Shell (X11) and Cinnamon's whole session run for real, once
// each for the whole test, as an unprivileged user with a stand-in system
// bus, and caja draws MATE's desktop; every case reads the screen back. Then
// the faults, made for real under the running shells: a dconf that cannot
// store (its folder read-only), a session bus stopped with SIGSTOP, a bus
// that cannot start dconf, a dconf stopped with SIGSTOP (each stopped one
// resumed afterwards, which must not bring the refused change); and no bus
// at all.
// Each apply runs in a helper process, as GSettings chooses its store once
// per process; the last cases run the built program itself, `zentora FILE`.
// Budgie is not brought up here: a stand-in owns its bus name only to show
// that its shell counts as GNOME's, with GSettings' keyfile store.
#include "BmpWriter.h"
#include "DesktopSession.h"
#include "DesktopShells.h"
#include "OwnDecoding.h"

#include "desktop/wallpaper/LastWallpaper.h"
#include "desktop/wallpaper/Presence.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <cstdlib>

#include <sys/stat.h>

using test::DesktopSession;
using test::RunOutput;

using Values = QMap<QString, QString>; // "schema key" -> gsettings' printed value
Q_DECLARE_METATYPE(Values)

namespace {

// A name on the session's bus, owned for as long as this lives.
class NameOwner final {
public:
    NameOwner(const QString &address, const QString &name)
        : m_connection(QStringLiteral("owner-%1").arg(quintptr(this)))
    {
        QDBusConnection c = QDBusConnection::connectToBus(address, m_connection);
        m_ok = c.isConnected() && c.registerService(name);
    }
    ~NameOwner() { QDBusConnection::disconnectFromBus(m_connection); }
    bool ok() const { return m_ok; }
    QDBusConnection connection() const { return QDBusConnection(m_connection); }

private:
    QString m_connection;
    bool m_ok = false;
};

QString unquote(const QByteArray &printed)
{
    QString s = QString::fromUtf8(printed.trimmed());
    // GVariant text: '...' normally, "..." when the value holds a '.
    if (s.size() >= 2 && (s.front() == QLatin1Char('\'') || s.front() == QLatin1Char('"'))
        && s.back() == s.front())
        s = s.mid(1, s.size() - 2);
    return s;
}

constexpr QSize kScreen(1024, 768);

} // namespace

class TestGSettingsBackend : public QObject {
    Q_OBJECT

private:
    QTemporaryDir files;
    std::unique_ptr<test::SessionUser> user;
    std::unique_ptr<DesktopSession> gnome;
    std::unique_ptr<DesktopSession> cinnamon;
    std::unique_ptr<DesktopSession> mateSession; // caja, started by the first MATE case
    QRect gnomeCanvas;
    QRect cinnamonCanvas;

    QString bmp(const QString &name, const QImage &image)
    {
        const QString path = files.filePath(name);
        return bmpwriter::write(path, bmpwriter::encode(image, 24)) ? path : QString();
    }

    static QString get(const DesktopSession &s, const QString &schemaKey)
    {
        const RunOutput out
            = s.run(QStringLiteral("gsettings"),
                    QStringList{QStringLiteral("get")} + schemaKey.split(QLatin1Char(' ')));
        return out.exitCode == 0 ? unquote(out.out) : QStringLiteral("<gsettings failed>");
    }

    // The setter in a process of the session, for `desktop`. A real desktop
    // on a loaded machine gets a long time limit; 0 keeps the program's own.
    static RunOutput set(DesktopSession &s, const QString &desktop, const QStringList &arguments,
                         int timeLimitMs = test::kRealDesktopTimeLimitMs)
    {
        s.setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        const QStringList limit = timeLimitMs > 0
            ? QStringList{QStringLiteral("--time-limit"), QString::number(timeLimitMs)}
            : QStringList();
        return s.run(QStringLiteral(APPLY_HELPER), limit + arguments, timeLimitMs + 20000);
    }

    bool isCinnamon(const QString &desktop) const
    {
        return desktop.contains(QLatin1String("Cinnamon"));
    }
    DesktopSession &shellFor(const QString &desktop)
    {
        return isCinnamon(desktop) ? *cinnamon : *gnome;
    }
    QRect canvasFor(const QString &desktop) const
    {
        return isCinnamon(desktop) ? cinnamonCanvas : gnomeCanvas;
    }
    // Waits for the shell's screen to show `expected`.
    bool shows(const QString &desktop, const QImage &expected)
    {
        DesktopSession &s = shellFor(desktop);
        const QRect canvas = canvasFor(desktop);
        return DesktopSession::waitFor([&] { return test::screenShows(s, canvas, expected); },
                                       10000);
    }

    std::unique_ptr<DesktopSession> bringUp(test::Shell shell, QRect &canvas)
    {
        auto s = std::make_unique<DesktopSession>(test::shellSessionOptions(*user, kScreen));
        if (!s->isReady()) {
            qWarning("%s", qPrintable(s->errorString()));
            return nullptr;
        }
        const test::ShellStart start = test::startShell(*s, shell);
        if (!start.error.isEmpty()) {
            qWarning("%s", qPrintable(start.error));
            return nullptr;
        }
        qInfo("%s up in %lld ms", shell == test::Shell::Gnome ? "GNOME Shell" : "Cinnamon",
              start.readyMs);
        canvas = start.canvas;
        return s;
    }

    // MATE for real: caja's desktop on Xvfb, dconf on the session's bus.
    static bool startCaja(DesktopSession &s)
    {
        // No fade between pictures, to read the screen at once, and no icons.
        const QStringList quiet[] = {{"org.mate.background", "background-fade"},
                                     {"org.mate.caja.desktop", "computer-icon-visible"},
                                     {"org.mate.caja.desktop", "home-icon-visible"},
                                     {"org.mate.caja.desktop", "trash-icon-visible"},
                                     {"org.mate.caja.desktop", "volumes-visible"}};
        for (const QStringList &key : quiet)
            if (s.run(QStringLiteral("gsettings"),
                      QStringList{QStringLiteral("set")} + key
                          + QStringList{QStringLiteral("false")})
                    .exitCode
                != 0)
                return false;
        if (!s.start(QStringLiteral("caja"),
                     {QStringLiteral("-n"), QStringLiteral("--force-desktop")}))
            return false;
        return DesktopSession::waitFor(
            [&] { return test::desktopWindowShown(s.display(), QStringLiteral("desktop_window")); },
            20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files.isValid());
        // The shells' user reads the pictures.
        QVERIFY(QFile::setPermissions(files.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                          | QFile::ExeGroup));
        for (const char *program :
             {"gsettings", "gnome-shell", "cinnamon-session-cinnamon", "xdotool", "hsetroot"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(program)).isEmpty(), program);
        user = std::make_unique<test::SessionUser>();
        QVERIFY2(user->isReady(), qPrintable(user->errorString()));
        gnome = bringUp(test::Shell::Gnome, gnomeCanvas);
        QVERIFY2(gnome, "GNOME Shell did not come up");
        cinnamon = bringUp(test::Shell::Cinnamon, cinnamonCanvas);
        QVERIFY2(cinnamon, "Cinnamon did not come up");
    }
    void cleanup()
    {
        // A shell that crashed (Cinnamon's launcher then starts metacity in
        // its place) leaves its bus name: the failure says so, with the end
        // of its session's log, where the crash shows.
        if (!QTest::currentTestFailed())
            return;
        const std::pair<DesktopSession *, const char *> shells[]
            = {{gnome.get(), "org.gnome.Shell"}, {cinnamon.get(), "org.Cinnamon"}};
        for (const auto &[s, name] : shells) {
            if (s && !s->busNameOwned(QLatin1String(name)))
                qWarning("%s has left the bus; its session's log ends:\n%s", name,
                         s->programLog(s == cinnamon.get()
                                           ? QStringLiteral("cinnamon-session-cinnamon")
                                           : QStringLiteral("gnome-shell"))
                             .right(4000)
                             .constData());
        }
    }
    void cleanupTestCase()
    {
        mateSession.reset();
        gnome.reset();
        cinnamon.reset();
        user.reset();
    }

    void shellShowsIt_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("file"); // "" = no wallpaper
        QTest::addColumn<bool>("tiled");
        QTest::addColumn<QString>("uriKeys"); // keys holding the picture as a URI

        const QString gnomeKeys = QStringLiteral(
            "org.gnome.desktop.background picture-uri,org.gnome.desktop.background "
            "picture-uri-dark");
        const QString cinnamonKeys = QStringLiteral("org.cinnamon.desktop.background picture-uri");
        QTest::newRow("GNOME centred") << "GNOME"
                                       << "壁紙 テスト.bmp" << false << gnomeKeys;
        QTest::newRow("Ubuntu tiled") << "ubuntu:GNOME"
                                      << "tile #1.bmp" << true << gnomeKeys;
        QTest::newRow("GNOME none") << "GNOME"
                                    << "" << false << "";
        QTest::newRow("Cinnamon centred") << "X-Cinnamon"
                                          << "it's 100%.bmp" << false << cinnamonKeys;
        QTest::newRow("Cinnamon tiled") << "X-Cinnamon"
                                        << "タイル.bmp" << true << cinnamonKeys;
        QTest::newRow("Cinnamon none") << "X-Cinnamon"
                                       << "" << false << "";
    }
    void shellShowsIt()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, file);
        QFETCH(bool, tiled);
        QFETCH(QString, uriKeys);
        DesktopSession &s = shellFor(desktop);
        // Odd sizes, so that a tiling from anywhere but the top-left corner,
        // or a magnified one, shows.
        const QImage picture
            = bmpwriter::quadrants(37, 23, 0xffff0000, 0xff0000ff, 0xff00ff00, 0xffffff00);
        const QString path = file.isEmpty() ? QString() : bmp(file, picture);
        const QStringList arguments = path.isEmpty()
            ? QStringList{QStringLiteral("none")}
            : QStringList{tiled ? QStringLiteral("tile") : QStringLiteral("centre"), path};
        const RunOutput run = set(s, desktop, arguments);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out.trimmed(),
                 isCinnamon(desktop) ? QByteArray("cinnamon") : QByteArray("gnome"));
        QVERIFY2(shows(desktop,
                       test::expectedScreen(kScreen, path.isEmpty() ? QImage() : picture, tiled)),
                 "the screen does not show it");
        // What the store holds is a URI the shell reads: plain ASCII, no '#'.
        for (const QString &key : uriKeys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString uri = get(s, key);
            QVERIFY2(uri.startsWith(QLatin1String("file:///")), qPrintable(uri));
            for (const QChar ch : uri)
                QVERIFY2(ch.unicode() > 0x20 && ch.unicode() < 0x7f && ch != QLatin1Char('#'),
                         qPrintable(uri));
            QVERIFY2(QFileInfo::exists(QUrl(uri).toLocalFile()), qPrintable(uri));
        }
    }

    void gnomeCentresOnEachMonitor()
    {
        // Two monitors side by side (real RandR outputs, which mutter takes
        // as two): a centred picture is centred on each, as on bare X, and a
        // tiled one runs on from the screen's top-left corner over both.
        const QList<QRect> monitors{QRect(0, 0, 640, 480), QRect(640, 0, 640, 480)};
        DesktopSession::Options options = test::shellSessionOptions(*user, QSize(1280, 480));
        options.monitors = monitors;
        DesktopSession s(options);
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        const test::ShellStart start = test::startShell(s, test::Shell::Gnome);
        QVERIFY2(start.error.isEmpty(), qPrintable(start.error));
        const QImage picture
            = bmpwriter::quadrants(37, 23, 0xffff0000, 0xff0000ff, 0xff00ff00, 0xffffff00);
        const QString path = bmp(QStringLiteral("two monitors.bmp"), picture);
        for (const bool tiled : {false, true}) {
            const RunOutput run
                = set(s, QStringLiteral("GNOME"),
                      {tiled ? QStringLiteral("tile") : QStringLiteral("centre"), path});
            QVERIFY2(run.exitCode == 0, run.err.constData());
            const QImage expected
                = test::expectedScreen(QSize(1280, 480), picture, tiled, monitors);
            QVERIFY2(DesktopSession::waitFor(
                         [&] { return test::screenShows(s, start.canvas, expected); }, 10000),
                     tiled ? "tiled" : "centred");
        }
    }

    void samePictureAgainShowsIt()
    {
        // Cinnamon redraws only when its stored value changes: with the
        // picture already stored and something else on the screen (the root
        // painted by another program), applying it again must still show it.
        const QImage picture
            = bmpwriter::quadrants(31, 17, 0xff800000, 0xff000080, 0xff008000, 0xff808080);
        const QString path = bmp(QStringLiteral("again.bmp"), picture);
        const QImage expected = test::expectedScreen(kScreen, picture, false);
        RunOutput run
            = set(*cinnamon, QStringLiteral("X-Cinnamon"), {QStringLiteral("centre"), path});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY(shows(QStringLiteral("X-Cinnamon"), expected));
        const QString other = bmp(QStringLiteral("other.bmp"), bmpwriter::quadrants(64, 64));
        QCOMPARE(
            cinnamon->run(QStringLiteral("hsetroot"), {QStringLiteral("-full"), other}).exitCode,
            0);
        QVERIFY(DesktopSession::waitFor(
            [&] { return !test::screenShows(*cinnamon, cinnamonCanvas, expected); }, 10000));
        run = set(*cinnamon, QStringLiteral("X-Cinnamon"), {QStringLiteral("centre"), path});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY2(shows(QStringLiteral("X-Cinnamon"), expected), "the old screen stayed");
    }

    // Cinnamon and caja show the program's own decoding, not what their own
    // readers make of the user's file, which they are never handed.
    void desktopShowsTheProgramsPixels_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("tiled");
        for (const char *desktop : {"X-Cinnamon", "MATE"}) {
            for (const char *kind : {"565", "png named bmp"}) {
                for (const bool tiled : {false, true})
                    QTest::addRow("%s, %s, %s", desktop, kind, tiled ? "tiled" : "centred")
                        << QString::fromLatin1(desktop) << QString::fromLatin1(kind) << tiled;
            }
        }
    }
    void desktopShowsTheProgramsPixels()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, kind);
        QFETCH(bool, tiled);
        const bool mate = desktop == QLatin1String("MATE");
        if (mate && !mateSession) {
            mateSession = std::make_unique<DesktopSession>();
            QVERIFY2(mateSession->isReady(), qPrintable(mateSession->errorString()));
            QVERIFY2(startCaja(*mateSession), "caja's desktop did not come up");
        }
        DesktopSession &s = mate ? *mateSession : *cinnamon;
        const QString path = files.filePath(
            kind + (tiled ? QStringLiteral(" tiled.bmp") : QStringLiteral(".bmp")));
        QVERIFY(test::writeOddPicture(kind, path));
        const QImage own = test::ownDecoding(path);
        QVERIFY(!own.isNull());
        const RunOutput run
            = set(s, desktop, {tiled ? QStringLiteral("tile") : QStringLiteral("centre"), path});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        if (mate) {
            const QImage expected = test::expectedScreen(QSize(320, 240), own, tiled);
            QVERIFY2(DesktopSession::waitFor(
                         [&] { return test::sameImage(s.grabScreen(), expected, 0); }, 10000),
                     "caja does not show the program's pixels");
        } else {
            QVERIFY2(shows(desktop, test::expectedScreen(kScreen, own, tiled)),
                     "Cinnamon does not show the program's pixels");
        }
        // What the store names is a picture of the program's own, in the
        // cache, holding exactly those pixels.
        const QString stored = mate
            ? get(s, QStringLiteral("org.mate.background picture-filename"))
            : QUrl(get(s, QStringLiteral("org.cinnamon.desktop.background picture-uri")))
                  .toLocalFile();
        QVERIFY2(stored.startsWith(s.cacheHome() + QStringLiteral("/zentora/")),
                 qPrintable(stored));
        QCOMPARE(QImage(stored).convertToFormat(QImage::Format_RGB32), own);
    }

    void storeThatCannotKeepItFails_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason"); // a word the reason must hold
        for (const QString &desktop : {QStringLiteral("GNOME"), QStringLiteral("X-Cinnamon")}) {
            const QByteArray d = desktop.toLatin1();
            QTest::addRow("%s: dconf's folder read-only", d.constData()) << desktop << "read-only"
                                                                         << "did not keep it";
            QTest::addRow("%s: session bus stopped", d.constData()) << desktop << "stopped bus"
                                                                    << "session bus";
            QTest::addRow("%s: bus without dconf", d.constData()) << desktop << "no dconf"
                                                                  << "dconf cannot be reached";
            QTest::addRow("%s: dconf stopped", d.constData()) << desktop << "stopped dconf"
                                                              << "session bus";
        }
    }
    void storeThatCannotKeepItFails()
    {
        // The shell is there and its settings cannot take the change: a
        // failure with the reason, within the time limit, the screen as it
        // was and nothing painted on the root window behind it.
        QFETCH(QString, desktop);
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        DesktopSession &s = shellFor(desktop);
        const QImage before
            = bmpwriter::quadrants(40, 20, 0xff808000, 0xff008080, 0xff800080, 0xff101010);
        RunOutput run = set(s, desktop,
                            {QStringLiteral("centre"), bmp(QStringLiteral("before.bmp"), before)});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QImage shown = test::expectedScreen(kScreen, before, false);
        QVERIFY(shows(desktop, shown));
        const quint32 pixmap = test::rootPixmap(s.display());
        const QString uriKey = isCinnamon(desktop)
            ? QStringLiteral("org.cinnamon.desktop.background picture-uri")
            : QStringLiteral("org.gnome.desktop.background picture-uri");
        const QString stored = get(s, uriKey);

        const QString dconfFolder = s.configHome() + QStringLiteral("/dconf");
        qint64 stopped = 0;
        if (fault == QLatin1String("read-only")) {
            QVERIFY(::chmod(QFile::encodeName(dconfFolder).constData(), 0555) == 0);
        } else if (fault == QLatin1String("stopped bus")) {
            stopped = s.busPid();
        } else if (fault == QLatin1String("no dconf")) {
            QVERIFY(s.setServiceAvailable(QStringLiteral("ca.desrt.dconf"), false));
        } else if (fault == QLatin1String("stopped dconf")) {
            stopped = s.busNameOwnerPid(QStringLiteral("ca.desrt.dconf"));
        }
        if (fault.startsWith(QLatin1String("stopped"))) {
            QVERIFY(stopped > 0);
            QVERIFY(::kill(pid_t(stopped), SIGSTOP) == 0);
        }
        QElapsedTimer timer;
        timer.start();
        // The program's own time limit, which the failure must keep.
        run = set(s, desktop,
                  {QStringLiteral("tile"),
                   bmp(QStringLiteral("refused.bmp"), bmpwriter::quadrants(16, 16))},
                  0);
        const qint64 took = timer.elapsed();
        // Looked at before the fault is undone, and again after.
        const bool sameScreen = test::screenShows(s, canvasFor(desktop), shown);
        const quint32 pixmapAfter = test::rootPixmap(s.display());
        if (stopped > 0)
            ::kill(pid_t(stopped), SIGCONT);
        if (fault == QLatin1String("read-only"))
            ::chmod(QFile::encodeName(dconfFolder).constData(), 0700);
        if (fault == QLatin1String("no dconf"))
            QVERIFY(s.setServiceAvailable(QStringLiteral("ca.desrt.dconf"), true));

        QVERIFY2(run.exitCode == 1, run.exitCode < 0 ? "the setter hung" : run.err.constData());
        // The request's 5 s, and the helper's own start and end.
        QVERIFY2(took < 7000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
        QCOMPARE(run.out.trimmed(),
                 isCinnamon(desktop) ? QByteArray("cinnamon") : QByteArray("gnome"));
        QVERIFY2(run.err.contains(reason.toUtf8()), run.err.constData());
        QVERIFY2(sameScreen, "the screen changed");
        // GNOME draws over the root window, where a picture painted behind
        // it would not show; Cinnamon's csd-background publishes pixmaps of
        // its own there, and what is painted on its root shows on the screen.
        if (!isCinnamon(desktop))
            QCOMPARE(pixmapAfter, pixmap);
        // Gone on again, dconf and the bus leave the desktop as the failure
        // left it: a later write, which dconf takes only after what was sent
        // before it, finds the picture as it was, and the screen too.
        QVERIFY(s.run(QStringLiteral("gsettings"),
                      {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                       QStringLiteral("clock-show-seconds"), QStringLiteral("false")})
                    .exitCode
                == 0);
        QCOMPARE(get(s, uriKey), stored);
        QVERIFY2(test::screenShows(s, canvasFor(desktop), shown), "the screen changed later");
    }

    void noSessionBusHandsOver()
    {
        // GNOME is named but there is no bus, so no shell can be there: the
        // root window, the next candidate, is painted.
        DesktopSession::Options options;
        options.bus = false;
        options.variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
        DesktopSession s(options);
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        const QImage picture = bmpwriter::quadrants(40, 20);
        const RunOutput run
            = set(s, QStringLiteral("GNOME"),
                  {QStringLiteral("centre"), bmp(QStringLiteral("f.bmp"), picture)});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out.trimmed(), QByteArray("xroot"));
        QVERIFY(test::sameImage(s.grabScreen(),
                                test::expectedScreen(QSize(320, 240), picture, false), 0));
    }

    void budgieCountsAsGnome()
    {
        DesktopSession::Options options;
        options.x11 = false;
        options.variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        DesktopSession s(options);
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        const NameOwner standIn(s.busAddress(), QStringLiteral("org.budgie_desktop.BudgieWM"));
        QVERIFY(standIn.ok());
        const RunOutput run = set(s, QStringLiteral("Budgie:GNOME"), {QStringLiteral("none")});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out.trimmed(), QByteArray("gnome"));
        const QString gnomeBackground = QStringLiteral("org.gnome.desktop.background ");
        QCOMPARE(get(s, gnomeBackground + "picture-options"), QStringLiteral("none"));
        QCOMPARE(get(s, gnomeBackground + "primary-color"), QStringLiteral("#000000"));
        QCOMPARE(get(s, gnomeBackground + "color-shading-type"), QStringLiteral("solid"));
    }

    void cajaShowsIt()
    {
        // MATE for real: caja's desktop on Xvfb, dconf on the session's bus.
        DesktopSession s;
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        QVERIFY2(startCaja(s), "caja's desktop did not come up");
        const QImage picture = bmpwriter::quadrants(40, 20);
        const QString file = bmp(QStringLiteral("まて 1.bmp"), picture);
        struct Step {
            QStringList arguments;
            bool picture;
            bool tiled;
        };
        for (const Step &step : {Step{{QStringLiteral("centre"), file}, true, false},
                                 Step{{QStringLiteral("tile"), file}, true, true},
                                 Step{{QStringLiteral("none")}, false, false}}) {
            const RunOutput run = set(s, QStringLiteral("MATE"), step.arguments);
            QVERIFY2(run.exitCode == 0, run.err.constData());
            QCOMPARE(run.out.trimmed(), QByteArray("mate"));
            const QImage expected = test::expectedScreen(
                QSize(320, 240), step.picture ? picture : QImage(), step.tiled);
            QVERIFY2(DesktopSession::waitFor(
                         [&] { return test::sameImage(s.grabScreen(), expected); }, 10000),
                     qPrintable(step.arguments.join(QLatin1Char(' '))));
        }
        QCOMPARE(get(s, QStringLiteral("org.mate.background picture-filename")), QString());
        QCOMPARE(get(s, QStringLiteral("org.mate.background primary-color")),
                 QStringLiteral("#000000"));
    }

    void failsWithoutTheSchemaInsteadOfAborting()
    {
        // The real shell is there; the helper alone finds no schemas.
        QTemporaryDir noSchemas;
        QVERIFY(QFile::setPermissions(noSchemas.path(),
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther));
        gnome->setVariable(QStringLiteral("XDG_DATA_DIRS"), noSchemas.path());
        const RunOutput run = set(
            *gnome, QStringLiteral("GNOME"),
            {QStringLiteral("centre"), bmp(QStringLiteral("x.bmp"), bmpwriter::quadrants(8, 8))});
        gnome->setVariable(QStringLiteral("XDG_DATA_DIRS"),
                           QStringLiteral("/usr/local/share:/usr/share"));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("gnome: no GSettings schemas"), run.err.constData());
    }

    void failsWhenSettingsWouldOnlyLiveInMemory()
    {
        cinnamon->setVariable(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        const RunOutput run = set(
            *cinnamon, QStringLiteral("X-Cinnamon"),
            {QStringLiteral("tile"), bmp(QStringLiteral("m.bmp"), bmpwriter::quadrants(8, 8))});
        cinnamon->setVariable(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("Memory"), run.err.constData());
    }

    void commandLineAgainstTheShell_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<bool>("readOnly"); // dconf's folder read-only
        for (const char *desktop : {"GNOME", "X-Cinnamon"}) {
            QTest::addRow("%s takes it", desktop) << QString::fromLatin1(desktop) << false;
            QTest::addRow("%s, dconf's folder read-only", desktop)
                << QString::fromLatin1(desktop) << true;
        }
    }
    void commandLineAgainstTheShell()
    {
        // `zentora FILE.bmp` as a user runs it under the real shell, with the
        // catalogue naming the file centred. Offscreen, so that a failure is
        // told on stderr alone and no message box waits for a click.
        QFETCH(QString, desktop);
        QFETCH(bool, readOnly);
        DesktopSession &s = shellFor(desktop);
        const QRect canvas = canvasFor(desktop);
        const QByteArray name = isCinnamon(desktop) ? "cinnamon: " : "gnome: ";
        const QImage before
            = bmpwriter::quadrants(42, 26, 0xff204060, 0xff604020, 0xff206040, 0xffc0c0c0);
        RunOutput run = set(
            s, desktop, {QStringLiteral("tile"), bmp(QStringLiteral("cli before.bmp"), before)});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QImage shown = test::expectedScreen(kScreen, before, true);
        QVERIFY(shows(desktop, shown));
        const QString lastFile = s.stateHome() + QStringLiteral("/zentora/last-wallpaper");
        const std::optional<zentora::wallpaper::LastWallpaper> last
            = zentora::wallpaper::readLastWallpaper(lastFile);
        QVERIFY(last);
        const quint32 pixmap = test::rootPixmap(s.display());

        const QImage picture
            = bmpwriter::quadrants(35, 21, 0xffff8000, 0xff0080ff, 0xff80ff00, 0xffff00ff);
        const QString file = bmp(desktop
                                     + (readOnly ? QStringLiteral(" コマンド 拒否.bmp")
                                                 : QStringLiteral(" コマンド.bmp")),
                                 picture);
        const QString folder = s.configHome() + QStringLiteral("/zentora");
        QVERIFY(bmpwriter::write(folder + QStringLiteral("/ZENTORA.INI"),
                                 "[BitMapDB]\n" + file.toLower().toUtf8() + "=cli,,1,"
                                     + file.toUtf8() + "\n"));
        QVERIFY(user->own(folder));
        const QString dconfFolder = s.configHome() + QStringLiteral("/dconf");
        if (readOnly)
            QVERIFY(::chmod(QFile::encodeName(dconfFolder).constData(), 0555) == 0);
        s.setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        s.setVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QElapsedTimer timer;
        timer.start();
        run = s.run(QStringLiteral(ZENTORA_PROGRAM), {file}, 30000);
        const qint64 took = timer.elapsed();
        // Looked at before dconf's folder is writable again.
        const bool sameScreen = test::screenShows(s, canvas, shown);
        const quint32 pixmapAfter = test::rootPixmap(s.display());
        if (readOnly)
            ::chmod(QFile::encodeName(dconfFolder).constData(), 0700);
        s.setVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

        if (!readOnly) {
            QVERIFY2(run.exitCode == 0, run.err.constData());
            QVERIFY2(shows(desktop, test::expectedScreen(kScreen, picture, false)),
                     "the screen does not show it");
            QCOMPARE(zentora::wallpaper::readLastWallpaper(lastFile),
                     std::optional<zentora::wallpaper::LastWallpaper>(
                         {file, zentora::store::Placement::Centred}));
            return;
        }
        QVERIFY2(run.exitCode == 1, run.exitCode < 0 ? "the program hung" : run.err.constData());
        QVERIFY2(took < 7000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
        QVERIFY2(run.err.contains(QStringLiteral("壁紙の変更に失敗しました。").toUtf8())
                     && run.err.contains(name) && run.err.contains("did not keep it"),
                 run.err.constData());
        QVERIFY2(sameScreen, "the screen changed");
        // Cinnamon's csd-background publishes root pixmaps of its own.
        if (!isCinnamon(desktop))
            QCOMPARE(pixmapAfter, pixmap);
        QCOMPARE(zentora::wallpaper::readLastWallpaper(lastFile), last);
    }
};

QTEST_GUILESS_MAIN(TestGSettingsBackend)
#include "tst_gsettingsbackend.moc"
