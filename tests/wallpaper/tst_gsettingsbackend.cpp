// GNOME, Cinnamon and MATE on their real schemas. MATE runs for real: caja
// draws the desktop on Xvfb and reads its settings from dconf, which the
// test's own session bus starts; the screen is read back. GNOME Shell and
// Cinnamon cannot run here (each needs a full session with a system bus,
// logind and OpenGL), so a stand-in only owns their bus names and the keys
// land in GSettings' keyfile store, read back with the gsettings tool. Then
// the faults: a session bus that never answers, a dconf that never answers,
// a bus without dconf (each a failure within the request's time), no bus at
// all (GNOME is not there). Each case runs in a helper process, as
// GSettings chooses its store once per process.
#include "BmpWriter.h"
#include "DesktopSession.h"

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

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using test::DesktopSession;
using test::RunOutput;

using Values = QMap<QString, QString>; // "schema key" -> gsettings' printed value
Q_DECLARE_METATYPE(Values)

// dconf's writer that takes every change and never answers.
class SilentDconf : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "ca.desrt.dconf.Writer")
public slots:
    QString Change(const QByteArray &)
    {
        setDelayedReply(true);
        return QString();
    }
};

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

} // namespace

class TestGSettingsBackend : public QObject {
    Q_OBJECT

private:
    QTemporaryDir files;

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

    // The setter in a process of the session, for `desktop`.
    static RunOutput set(DesktopSession &s, const QString &desktop, const QStringList &arguments,
                         int timeoutMs = 60000)
    {
        s.setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        return s.run(QStringLiteral(APPLY_HELPER), arguments, timeoutMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty(),
                 "gsettings missing");
    }

    void writesTheShellsKeys_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("shell"); // the bus name its stand-in owns
        QTest::addColumn<QString>("file"); // "" = no wallpaper
        QTest::addColumn<QString>("mode");
        QTest::addColumn<Values>("expected");
        QTest::addColumn<QString>("uriKeys"); // keys holding the picture as a URI

        const QString gnome = QStringLiteral("org.gnome.desktop.background ");
        const QString cinnamon = QStringLiteral("org.cinnamon.desktop.background ");
        QTest::newRow("GNOME centred") << "GNOME"
                                       << "org.gnome.Shell"
                                       << "壁紙 テスト.bmp"
                                       << "centre"
                                       << Values{{gnome + "picture-options", "centered"},
                                                 {gnome + "primary-color", "#000000"},
                                                 {gnome + "color-shading-type", "solid"}}
                                       << gnome + "picture-uri," + gnome + "picture-uri-dark";
        QTest::newRow("Ubuntu tiled") << "ubuntu:GNOME"
                                      << "org.gnome.Shell"
                                      << "tile #1.bmp"
                                      << "tile" << Values{{gnome + "picture-options", "wallpaper"}}
                                      << gnome + "picture-uri," + gnome + "picture-uri-dark";
        QTest::newRow("Budgie none") << "Budgie:GNOME"
                                     << "org.budgie_desktop.BudgieWM"
                                     << ""
                                     << "none"
                                     << Values{{gnome + "picture-options", "none"},
                                               {gnome + "primary-color", "#000000"},
                                               {gnome + "color-shading-type", "solid"}}
                                     << "";
        QTest::newRow("Cinnamon centred") << "X-Cinnamon"
                                          << "org.Cinnamon"
                                          << "it's 100%.bmp"
                                          << "centre"
                                          << Values{{cinnamon + "picture-options", "centered"},
                                                    {cinnamon + "primary-color", "#000000"}}
                                          << cinnamon + "picture-uri";
        QTest::newRow("Cinnamon none")
            << "X-Cinnamon"
            << "org.Cinnamon"
            << ""
            << "none" << Values{{cinnamon + "picture-options", "none"}} << "";
    }
    void writesTheShellsKeys()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, shell);
        QFETCH(QString, file);
        QFETCH(QString, mode);
        QFETCH(Values, expected);
        QFETCH(QString, uriKeys);

        DesktopSession::Options options;
        options.x11 = false;
        options.variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        DesktopSession s(options);
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        const NameOwner standIn(s.busAddress(), shell);
        QVERIFY(standIn.ok());
        const QString path = file.isEmpty() ? QString() : bmp(file, bmpwriter::quadrants(8, 8));
        const RunOutput run
            = set(s, desktop, path.isEmpty() ? QStringList{mode} : QStringList{mode, path});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out.trimmed(),
                 desktop.contains(QLatin1String("Cinnamon")) ? QByteArray("cinnamon")
                                                             : QByteArray("gnome"));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(get(s, it.key()), it.value());
        for (const QString &key : uriKeys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString uri = get(s, key);
            QVERIFY2(uri.startsWith(QLatin1String("file:///")), qPrintable(uri));
            for (const QChar ch : uri)
                QVERIFY2(ch.unicode() > 0x20 && ch.unicode() < 0x7f && ch != QLatin1Char('#'),
                         qPrintable(uri));
            QCOMPARE(QUrl(uri).toLocalFile(), path);
        }
    }

    void cajaShowsIt()
    {
        // MATE for real: caja's desktop on Xvfb, dconf on the session's bus.
        DesktopSession s;
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        // No fade between pictures, to read the screen at once, and no icons.
        const QStringList quiet[] = {{"org.mate.background", "background-fade"},
                                     {"org.mate.caja.desktop", "computer-icon-visible"},
                                     {"org.mate.caja.desktop", "home-icon-visible"},
                                     {"org.mate.caja.desktop", "trash-icon-visible"},
                                     {"org.mate.caja.desktop", "volumes-visible"}};
        for (const QStringList &key : quiet)
            QCOMPARE(s.run(QStringLiteral("gsettings"),
                           QStringList{QStringLiteral("set")} + key
                               + QStringList{QStringLiteral("false")})
                         .exitCode,
                     0);
        QVERIFY(s.start(QStringLiteral("caja"),
                        {QStringLiteral("-n"), QStringLiteral("--force-desktop")}));
        QVERIFY2(DesktopSession::waitFor(
                     [&] {
                         return zentora::wallpaper::desktopWindowShown(
                             s.display(), QStringLiteral("desktop_window"));
                     },
                     20000),
                 "caja's desktop did not come up");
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
            const RunOutput run = set(s, QStringLiteral("MATE"),
                                      QStringList{QStringLiteral("--time-limit"),
                                                  QString::number(test::kRealDesktopTimeLimitMs)}
                                          + step.arguments,
                                      test::kRealDesktopTimeLimitMs + 20000);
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

    void storeThatDoesNotKeepItFails_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("reason"); // "": the root window is painted instead
        QTest::newRow("session bus that never answers")
            << "silent bus" << QByteArray("session bus");
        QTest::newRow("dconf that never answers") << "silent dconf" << QByteArray("session bus");
        QTest::newRow("bus without dconf") << "no dconf" << QByteArray("did not keep it");
        QTest::newRow("no session bus: GNOME is not there") << "no bus" << QByteArray();
    }
    void storeThatDoesNotKeepItFails()
    {
        // GNOME is named and its shell seems there (or a bus that does not
        // answer cannot tell), but the write cannot be stored: within the
        // request's time limit, a failure that says why, and the root window
        // behind the shell is left alone. Without a bus GNOME is not there,
        // and the root window is painted.
        QFETCH(QString, fault);
        QFETCH(QByteArray, reason);
        DesktopSession::Options options;
        options.bus = fault != QLatin1String("no bus") && fault != QLatin1String("silent bus");
        options.busActivation = fault != QLatin1String("no dconf");
        options.variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
        DesktopSession s(options);
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));

        std::unique_ptr<NameOwner> shell;
        std::unique_ptr<NameOwner> dconf;
        SilentDconf writer;
        int fd = -1;
        if (options.bus) {
            shell = std::make_unique<NameOwner>(s.busAddress(), QStringLiteral("org.gnome.Shell"));
            QVERIFY(shell->ok());
        }
        if (fault == QLatin1String("silent dconf")) {
            dconf = std::make_unique<NameOwner>(s.busAddress(), QStringLiteral("ca.desrt.dconf"));
            QVERIFY(dconf->ok());
            QVERIFY(
                dconf->connection().registerObject(QStringLiteral("/ca/desrt/dconf/Writer/user"),
                                                   &writer, QDBusConnection::ExportAllSlots));
        }
        if (fault == QLatin1String("silent bus")) {
            // A socket that takes connections and says nothing.
            const QByteArray path = QFile::encodeName(s.runtimeDir() + QStringLiteral("/bus"));
            fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_un addr = {};
            addr.sun_family = AF_UNIX;
            qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
            QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
            QVERIFY(::listen(fd, 8) == 0);
            s.setVariable(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                          QStringLiteral("unix:path=") + QFile::decodeName(path));
        }
        const QImage picture
            = bmpwriter::quadrants(40, 20, 0xff808000, 0xff008080, 0xff800080, 0xff101010);
        const QImage before = s.grabScreen();
        QElapsedTimer timer;
        timer.start();
        const RunOutput run
            = set(s, QStringLiteral("GNOME"),
                  {QStringLiteral("centre"), bmp(QStringLiteral("f.bmp"), picture)}, 40000);
        const qint64 took = timer.elapsed();
        if (fd >= 0)
            ::close(fd);
        QVERIFY2(run.exitCode >= 0, "the setter hung");
        // The request's 5 s, and the helper's own start and end.
        QVERIFY2(took < 7000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
        if (reason.isEmpty()) {
            QVERIFY2(run.exitCode == 0, run.err.constData());
            QCOMPARE(run.out.trimmed(), QByteArray("xroot"));
            QVERIFY(test::sameImage(s.grabScreen(),
                                    test::expectedScreen(QSize(320, 240), picture, false), 0));
            return;
        }
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out.trimmed(), QByteArray("gnome"));
        QVERIFY2(run.err.contains(reason), run.err.constData());
        QVERIFY2(test::sameImage(s.grabScreen(), before, 0), "the root window was painted");
    }

    void failsWithoutTheSchemaInsteadOfAborting()
    {
        QTemporaryDir noSchemas;
        DesktopSession::Options options;
        options.x11 = false;
        options.variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        options.variables.insert(QStringLiteral("XDG_DATA_DIRS"), noSchemas.path());
        DesktopSession s(options);
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        const NameOwner standIn(s.busAddress(), QStringLiteral("org.gnome.Shell"));
        QVERIFY(standIn.ok());
        const RunOutput run = set(
            s, QStringLiteral("GNOME"),
            {QStringLiteral("centre"), bmp(QStringLiteral("x.bmp"), bmpwriter::quadrants(8, 8))});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("gnome: no GSettings schemas"), run.err.constData());
    }

    void failsWhenSettingsWouldOnlyLiveInMemory()
    {
        DesktopSession::Options options;
        options.x11 = false;
        options.variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        DesktopSession s(options);
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        const NameOwner standIn(s.busAddress(), QStringLiteral("org.Cinnamon"));
        QVERIFY(standIn.ok());
        const RunOutput run = set(
            s, QStringLiteral("X-Cinnamon"),
            {QStringLiteral("tile"), bmp(QStringLiteral("m.bmp"), bmpwriter::quadrants(8, 8))});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("Memory"), run.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestGSettingsBackend)
#include "tst_gsettingsbackend.moc"
