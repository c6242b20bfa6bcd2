// The built program in the Wayland session most users run: GNOME Shell on
// Wayland (headless, a virtual monitor), as an unprivileged user with its own
// buses. Started as a user starts it, the program is to come up through the
// session's Xwayland, where its windows are centred and its dialogs sit over
// their parent, and a second start is to hand its launcher's token to the
// first copy, which comes to the front.
//
// mutter starts its Xwayland on the first free display number: the shell
// runs in a network and mount namespace of its own, with its own
// /tmp/.X11-unix, and every X client of the test is run in that namespace.
// Keys go in through mutter's RemoteDesktop API, as a remote desktop's do.

#include "BmpWriter.h"
#include "DesktopSession.h"
#include "Require.h"
#include "desktop/wallpaper/LastWallpaper.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QRect>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

using test::DesktopSession;
using test::RunOutput;
using test::SessionUser;

namespace {

const QSize kScreen(1280, 800);
constexpr int kStartMs = 60000;
constexpr quint32 kEscape = 0xff1b;
constexpr quint32 kReturn = 0xff0d;

// A window as the X server has it.
struct XWindow {
    QString id; // "0x…"
    QRect rect; // on the screen, without the window manager's frame
};

class GnomeWayland final {
public:
    GnomeWayland() = default;
    ~GnomeWayland() { stop(); }
    GnomeWayland(const GnomeWayland &) = delete;
    GnomeWayland &operator=(const GnomeWayland &) = delete;

    // Empty when the shell is up, its Xwayland answers and the overview it
    // opens in has been left.
    QString start();
    void stop();

    // `program` in the session, as its user, in the shell's namespace.
    [[nodiscard]] QStringList command(const QString &program, const QStringList &arguments,
                                      const QProcessEnvironment &extra) const;
    // The same in a mount namespace of its own where Qt's platform plugins
    // are `platforms`' and without X11: a session with neither Qt's Wayland
    // plugin nor Xwayland.
    [[nodiscard]] QStringList commandWithoutX11(const QString &program,
                                                const QStringList &arguments,
                                                const QProcessEnvironment &extra,
                                                const QString &platforms) const;
    [[nodiscard]] QString busAddress() const { return m_session->busAddress(); }
    RunOutput run(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &extra = {}, int timeoutMs = 20000) const;
    [[nodiscard]] QProcessEnvironment environment() const;
    [[nodiscard]] QString home() const { return m_session->home(); }
    bool own(const QString &path) const { return m_user.own(path); }

    // The shown X windows named exactly `name`.
    [[nodiscard]] QList<XWindow> windowsNamed(const QString &name) const;
    [[nodiscard]] QString property(const QString &window, const QString &name) const;
    bool pressKey(quint32 keysym);
    // The screen into $ZENTORA_SCREENSHOTS/NAME.png when that is set.
    void screenshot(const QString &name) const;

private:
    QString startShell();
    QString findXwayland();
    QString startKeyboard();

    SessionUser m_user;
    std::unique_ptr<DesktopSession> m_session;
    QProcess m_shell;
    QString m_display;
    QString m_xauthority;
    std::optional<QDBusConnection> m_bus;
    QString m_keyboard; // the RemoteDesktop session's object path
};

QString GnomeWayland::start()
{
    if (::geteuid() != 0)
        return QStringLiteral("GNOME Shell's namespace needs root (unshare -n -m)");
    for (const auto &[program, package] :
         {std::pair{"gnome-shell", "gnome-shell"}, std::pair{"Xwayland", "xwayland"},
          std::pair{"unshare", "util-linux"}, std::pair{"nsenter", "util-linux"},
          std::pair{"xdotool", "xdotool"}, std::pair{"xwininfo", "x11-utils"},
          std::pair{"xprop", "x11-utils"}, std::pair{"gsettings", "libglib2.0-bin"}}) {
        if (const auto missing
            = zentora::test::missingProgram(QLatin1String(program), QLatin1String(package)))
            return *missing;
    }
    if (!m_user.isReady())
        return m_user.errorString();
    DesktopSession::Options options;
    options.x11 = false;
    options.user = &m_user;
    options.systemBus = true;
    options.variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
    m_session = std::make_unique<DesktopSession>(options);
    if (!m_session->isReady())
        return m_session->errorString();
    if (QString error = startShell(); !error.isEmpty())
        return error;
    if (QString error = findXwayland(); !error.isEmpty())
        return error;
    return startKeyboard();
}

QString GnomeWayland::startShell()
{
    const QStringList settings[] = {{"org.gnome.desktop.interface", "enable-animations", "false"},
                                    {"org.gnome.desktop.notifications", "show-banners", "false"},
                                    {"org.gnome.desktop.session", "idle-delay", "uint32 0"},
                                    {"org.gnome.desktop.screensaver", "lock-enabled", "false"}};
    for (const QStringList &k : settings) {
        if (m_session->run(QStringLiteral("gsettings"), QStringList{QStringLiteral("set")} + k)
                .exitCode
            != 0)
            return QStringLiteral("gsettings set ") + k.join(QLatin1Char(' ')) + " failed";
    }
    m_session->setVariable(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    m_session->setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    // The namespace's own socket folder first, then the shell as its user.
    const QStringList shell
        = m_user.command(QStringLiteral("gnome-shell"),
                         {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                          QStringLiteral("--virtual-monitor"),
                          QStringLiteral("%1x%2").arg(kScreen.width()).arg(kScreen.height())},
                         m_session->environment());
    m_shell.setChildProcessModifier([] { ::setsid(); });
    m_shell.setStandardInputFile(QProcess::nullDevice());
    m_shell.setStandardOutputFile(QProcess::nullDevice());
    m_shell.setStandardErrorFile(m_session->home() + QStringLiteral("/gnome-shell.log"));
    m_shell.start(QStringLiteral("unshare"),
                  QStringList{QStringLiteral("-n"), QStringLiteral("-m"),
                              QStringLiteral("--propagation"), QStringLiteral("private"),
                              QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix "
                                             "&& exec \"$@\""),
                              QStringLiteral("sh")}
                      + shell);
    if (!m_shell.waitForStarted(5000))
        return QStringLiteral("unshare did not start");
    const QString socket = m_session->runtimeDir() + QStringLiteral("/wayland-0");
    if (!DesktopSession::waitFor(
            [&] {
                return QFileInfo::exists(socket)
                    && m_session->busNameOwned(QStringLiteral("org.gnome.Shell"));
            },
            kStartMs))
        return QStringLiteral("GNOME Shell did not come up; see ") + m_session->home()
            + QStringLiteral("/gnome-shell.log");
    return QString();
}

QString GnomeWayland::findXwayland()
{
    // Its socket in the namespace's folder, its cookie in the runtime folder.
    QString error = QStringLiteral("mutter's Xwayland did not show up");
    DesktopSession::waitFor(
        [&] {
            const QStringList auth = QDir(m_session->runtimeDir())
                                         .entryList({QStringLiteral(".mutter-Xwaylandauth.*")},
                                                    QDir::Files | QDir::Hidden);
            const RunOutput ls = run(QStringLiteral("ls"), {QStringLiteral("/tmp/.X11-unix")});
            const QStringList sockets
                = QString::fromLocal8Bit(ls.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (auth.isEmpty() || sockets.isEmpty())
                return false;
            m_xauthority = m_session->runtimeDir() + QLatin1Char('/') + auth.first();
            m_display = QLatin1Char(':') + sockets.first().mid(1);
            if (run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("-len"), QStringLiteral("0")})
                    .exitCode
                != 0)
                return false;
            error.clear();
            return true;
        },
        kStartMs);
    return error;
}

QString GnomeWayland::startKeyboard()
{
    m_bus.emplace(QDBusConnection::connectToBus(
        m_session->busAddress(), QStringLiteral("gnome-wayland-%1").arg(::getpid())));
    if (!m_bus->isConnected())
        return QStringLiteral("the session bus does not let the test in");
    QDBusMessage create = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
        QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
        QStringLiteral("org.gnome.Mutter.RemoteDesktop"), QStringLiteral("CreateSession"));
    const QDBusReply<QDBusObjectPath> session = m_bus->call(create, QDBus::Block, 10000);
    if (!session.isValid())
        return QStringLiteral("no RemoteDesktop session: ") + session.error().message();
    m_keyboard = session.value().path();
    const QDBusMessage started = m_bus->call(
        QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.RemoteDesktop"), m_keyboard,
                                       QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
                                       QStringLiteral("Start")),
        QDBus::Block, 10000);
    if (started.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("the RemoteDesktop session did not start: ") + started.errorMessage();
    // The shell opens in its overview; Escape leaves it for the desktop.
    if (!pressKey(kEscape))
        return QStringLiteral("no key went in");
    QTest::qWait(500); // no animations: the overview is gone in a frame
    return QString();
}

bool GnomeWayland::pressKey(quint32 keysym)
{
    for (const bool down : {true, false}) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Mutter.RemoteDesktop"), m_keyboard,
            QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
            QStringLiteral("NotifyKeyboardKeysym"));
        m << keysym << down;
        if (m_bus->call(m, QDBus::Block, 5000).type() == QDBusMessage::ErrorMessage)
            return false;
    }
    return true;
}

void GnomeWayland::stop()
{
    if (m_bus) {
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("gnome-wayland-%1").arg(::getpid()));
    }
    if (m_shell.state() != QProcess::NotRunning) {
        const pid_t group = pid_t(m_shell.processId());
        ::kill(-group, SIGTERM);
        if (!m_shell.waitForFinished(5000)) {
            ::kill(-group, SIGKILL);
            m_shell.waitForFinished(5000);
        }
    }
    m_session.reset();
}

QProcessEnvironment GnomeWayland::environment() const
{
    QProcessEnvironment env = m_session->environment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("XAUTHORITY"), m_xauthority);
    return env;
}

QStringList GnomeWayland::command(const QString &program, const QStringList &arguments,
                                  const QProcessEnvironment &extra) const
{
    QProcessEnvironment env = environment();
    env.insert(extra);
    return QStringList{QStringLiteral("nsenter"), QStringLiteral("-t"),
                       QString::number(m_shell.processId()), QStringLiteral("-n"),
                       QStringLiteral("-m")}
    + m_user.command(program, arguments, env);
}

QStringList GnomeWayland::commandWithoutX11(const QString &program, const QStringList &arguments,
                                            const QProcessEnvironment &extra,
                                            const QString &platforms) const
{
    QProcessEnvironment env = environment();
    env.insert(extra);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    return QStringList{QStringLiteral("nsenter"),
                       QStringLiteral("-t"),
                       QString::number(m_shell.processId()),
                       QStringLiteral("-n"),
                       QStringLiteral("-m"),
                       QStringLiteral("unshare"),
                       QStringLiteral("-m"),
                       QStringLiteral("--propagation"),
                       QStringLiteral("private"),
                       QStringLiteral("sh"),
                       QStringLiteral("-c"),
                       QStringLiteral("mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\""),
                       QStringLiteral("sh"),
                       platforms,
                       QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms")}
    + m_user.command(program, arguments, env);
}

RunOutput GnomeWayland::run(const QString &program, const QStringList &arguments,
                            const QProcessEnvironment &extra, int timeoutMs) const
{
    RunOutput result;
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    const QStringList cmd = command(program, arguments, extra);
    p.start(cmd.first(), cmd.mid(1));
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return result;
    }
    result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.out = p.readAllStandardOutput();
    result.err = p.readAllStandardError();
    return result;
}

QList<XWindow> GnomeWayland::windowsNamed(const QString &name) const
{
    QList<XWindow> windows;
    const RunOutput found
        = run(QStringLiteral("xdotool"),
              {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
               QLatin1Char('^') + QRegularExpression::escape(name) + QLatin1Char('$')});
    for (const QByteArray &line : found.out.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QString id = QStringLiteral("0x%1").arg(line.trimmed().toULong(), 0, 16);
        const QString info = QString::fromLocal8Bit(
            run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).out);
        const auto number = [&info](const char *label) {
            const QRegularExpression re(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        windows << XWindow{id,
                           QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                                 number("Width"), number("Height"))};
    }
    return windows;
}

void GnomeWayland::screenshot(const QString &name) const
{
    const QString folder = qEnvironmentVariable("ZENTORA_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const QString inSession = m_session->home() + QStringLiteral("/shot.png");
    run(QStringLiteral("gnome-screenshot"), {QStringLiteral("-f"), inSession});
    QFile::remove(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    QFile::copy(inSession, folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QString GnomeWayland::property(const QString &window, const QString &name) const
{
    const RunOutput p = run(QStringLiteral("xprop"),
                            window.isEmpty() ? QStringList{QStringLiteral("-root"), name}
                                             : QStringList{QStringLiteral("-id"), window, name});
    return QString::fromLocal8Bit(p.out).trimmed();
}

} // namespace

class TestWaylandSessions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void placedAndHandedOver_data();
    void placedAndHandedOver();
    void enterInTheChoiceDialog();
    void noPluginNoXwaylandIsTold_data();
    void noPluginNoXwaylandIsTold();

private:
    std::unique_ptr<GnomeWayland> m_gnome;
    QString m_gnomeError;
};

void TestWaylandSessions::initTestCase()
{
    // Brought up once: every row runs in the same shell.
    m_gnome = std::make_unique<GnomeWayland>();
    m_gnomeError = m_gnome->start();
    if (!m_gnomeError.isEmpty()) {
        // Once more on a loaded machine, from the start; the first reason
        // is kept for the skip if that fails too.
        qWarning().noquote() << "GNOME Shell on Wayland, first try:" << m_gnomeError;
        m_gnome = std::make_unique<GnomeWayland>();
        if (m_gnome->start().isEmpty())
            m_gnomeError.clear();
    }
}

void TestWaylandSessions::cleanupTestCase()
{
    m_gnome.reset();
}

void TestWaylandSessions::placedAndHandedOver_data()
{
    QTest::addColumn<QString>("token"); // the second start's launcher's
    QTest::addColumn<QString>("tokenVariable");
    QTest::newRow("GNOME, an X11 launch") << "zentora-test-launch-1_TIME0"
                                          << "DESKTOP_STARTUP_ID";
    QTest::newRow("GNOME, a Wayland launch") << "zentora-test-token-2"
                                             << "XDG_ACTIVATION_TOKEN";
}

void TestWaylandSessions::placedAndHandedOver()
{
    QFETCH(QString, token);
    QFETCH(QString, tokenVariable);
    if (!m_gnomeError.isEmpty())
        QSKIP(qPrintable(m_gnomeError));
    GnomeWayland &gnome = *m_gnome;
    // A settings file that cannot be read: the main window comes up with a
    // message box over it, with no key pressed.
    const QString config = gnome.home() + QStringLiteral("/config-") + QTest::currentDataTag();
    QVERIFY(QDir().mkpath(config + QStringLiteral("/zentora/ZENTORA.INI")));
    QVERIFY(gnome.own(config));
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    QProcess first;
    first.setChildProcessModifier([] { ::setsid(); });
    const QStringList cmd = gnome.command(QStringLiteral(ZENTORA_BINARY), {}, env);
    first.start(cmd.first(), cmd.mid(1));
    QVERIFY(first.waitForStarted());
    const auto stopFirst = qScopeGuard([&] {
        if (first.state() != QProcess::NotRunning) {
            ::kill(-pid_t(first.processId()), SIGTERM);
            if (!first.waitForFinished(5000))
                ::kill(-pid_t(first.processId()), SIGKILL);
            first.waitForFinished(2000);
        }
    });

    // Through Xwayland, chosen by the program itself: X windows of its own.
    QList<XWindow> mains, boxes;
    QVERIFY2(DesktopSession::waitFor(
                 [&] {
                     mains = gnome.windowsNamed(QStringLiteral("Zentora"));
                     boxes = gnome.windowsNamed(QStringLiteral("エラー"));
                     return mains.size() == 1 && boxes.size() == 1;
                 },
                 kStartMs),
             "the main window and its message box did not show on Xwayland");
    const XWindow main = mains.first();
    const XWindow box = boxes.first();
    gnome.screenshot(QStringLiteral("message-box"));
    // Centred on the screen, its frame's title bar above it.
    QVERIFY2(
        qAbs(main.rect.center().x() - kScreen.width() / 2) <= 2,
        qPrintable(QStringLiteral("main window at %1,%2").arg(main.rect.x()).arg(main.rect.y())));
    QVERIFY2(
        main.rect.center().y() >= kScreen.height() / 2 - 2
            && main.rect.center().y() <= kScreen.height() / 2 + 60,
        qPrintable(QStringLiteral("main window at %1,%2").arg(main.rect.x()).arg(main.rect.y())));
    // The box over its parent, a modal dialog of it. Qt's placement of a
    // dialog over its parent counts the parent's whole frame on one side:
    // mutter's invisible borders (10 pixels a side) shift it that far left.
    QVERIFY2(qAbs(box.rect.center().x() - main.rect.center().x()) <= 12,
             qPrintable(QStringLiteral("box %1,%2 %3x%4 over %5,%6 %7x%8")
                            .arg(box.rect.x())
                            .arg(box.rect.y())
                            .arg(box.rect.width())
                            .arg(box.rect.height())
                            .arg(main.rect.x())
                            .arg(main.rect.y())
                            .arg(main.rect.width())
                            .arg(main.rect.height())));
    QVERIFY(box.rect.top() >= main.rect.top() - 60 && box.rect.top() <= main.rect.bottom());
    QVERIFY2(gnome.property(box.id, QStringLiteral("WM_TRANSIENT_FOR")).endsWith(main.id),
             qPrintable(gnome.property(box.id, QStringLiteral("WM_TRANSIENT_FOR"))));
    QVERIFY(gnome.property(box.id, QStringLiteral("_NET_WM_STATE"))
                .contains(QStringLiteral("_NET_WM_STATE_MODAL")));

    // Minimised, then started again by a launcher with its token.
    QCOMPARE(
        gnome.run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), main.id}).exitCode,
        0);
    QVERIFY(DesktopSession::waitFor(
        [&] { return gnome.property(main.id, QStringLiteral("WM_STATE")).contains("Iconic"); },
        10000));
    QProcessEnvironment launch = env;
    launch.insert(tokenVariable, token);
    const RunOutput second = gnome.run(QStringLiteral(ZENTORA_BINARY), {}, launch);
    QVERIFY2(second.exitCode == 0, second.err.constData());
    QVERIFY(first.state() == QProcess::Running);
    QVERIFY2(DesktopSession::waitFor(
                 [&] {
                     return gnome.property(main.id, QStringLiteral("_NET_STARTUP_ID"))
                         .contains(QLatin1Char('"') + token + QLatin1Char('"'));
                 },
                 10000),
             qPrintable(gnome.property(main.id, QStringLiteral("_NET_STARTUP_ID"))));
    // Shown again, and the keys go to the box the main window waits on.
    QVERIFY2(
        DesktopSession::waitFor(
            [&] {
                return gnome.property(main.id, QStringLiteral("WM_STATE")).contains("Normal")
                    && gnome.property({}, QStringLiteral("_NET_ACTIVE_WINDOW")).endsWith(box.id);
            },
            10000),
        qPrintable(gnome.property(main.id, QStringLiteral("WM_STATE")) + QLatin1Char(' ')
                   + gnome.property({}, QStringLiteral("_NET_ACTIVE_WINDOW"))));
}

void TestWaylandSessions::enterInTheChoiceDialog()
{
    if (!m_gnomeError.isEmpty())
        QSKIP(qPrintable(m_gnomeError));
    GnomeWayland &gnome = *m_gnome;
    // A picture whose position is asked each time, set from the command line.
    const QString folder = gnome.home() + QStringLiteral("/enter");
    const QString picture = folder + QStringLiteral("/ask.bmp");
    QVERIFY(bmpwriter::write(picture, bmpwriter::encode(bmpwriter::quadrants(4, 4), 24)));
    // In the session's own configuration folder: dconf reads its database
    // from there, and the program reads back what it set.
    const QString settings = gnome.home() + QStringLiteral("/.config/zentora");
    QVERIFY(bmpwriter::write(settings + QStringLiteral("/ZENTORA.INI"),
                             "[BitMapDB]\n" + picture.toUtf8() + "=Ask,,0\n"));
    QVERIFY(gnome.own(folder));
    QVERIFY(gnome.own(settings));
    QProcess program;
    const QStringList cmd = gnome.command(QStringLiteral(ZENTORA_BINARY), {picture}, {});
    program.start(cmd.first(), cmd.mid(1));
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(2000);
        }
    });
    QList<XWindow> dialogs;
    QVERIFY2(DesktopSession::waitFor(
                 [&] {
                     dialogs = gnome.windowsNamed(QStringLiteral("壁紙表示方法の選択"));
                     return dialogs.size() == 1;
                 },
                 kStartMs),
             "the choice dialog did not show on Xwayland");
    const XWindow dialog = dialogs.first();
    // Centred on the screen: it has no parent.
    QVERIFY2(qAbs(dialog.rect.center().x() - kScreen.width() / 2) <= 2,
             qPrintable(QStringLiteral("at %1,%2").arg(dialog.rect.x()).arg(dialog.rect.y())));
    QVERIFY(DesktopSession::waitFor(
        [&] {
            return gnome.property({}, QStringLiteral("_NET_ACTIVE_WINDOW")).endsWith(dialog.id);
        },
        10000));
    gnome.screenshot(QStringLiteral("choice-dialog"));
    // Enter presses the default button: centred, set, and the program ends.
    QVERIFY(gnome.pressKey(kReturn));
    // Under GNOME Qt's desktop theme makes Enter press the focused button,
    // here 中央に表示: it still answers with 変更.
    QVERIFY2(program.waitForFinished(8000), "Enter did not close the choice dialog");
    QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
    // GNOME shows the screen-sized picture made of it: what was asked for is
    // in what the program remembers it set.
    const std::optional<zentora::wallpaper::LastWallpaper> last
        = zentora::wallpaper::readLastWallpaper(
            gnome.home() + QStringLiteral("/.local/state/zentora/last-wallpaper"));
    QVERIFY(last);
    QCOMPARE(last->path, picture);
    QCOMPARE(last->placement, zentora::store::Placement::Centred);
}

void TestWaylandSessions::noPluginNoXwaylandIsTold_data()
{
    QTest::addColumn<bool>("askPicture"); // else the main window
    QTest::newRow("the main window") << false;
    QTest::newRow("a picture to be asked about") << true;
}

void TestWaylandSessions::noPluginNoXwaylandIsTold()
{
    QFETCH(bool, askPicture);
    if (!m_gnomeError.isEmpty())
        QSKIP(qPrintable(m_gnomeError));
    GnomeWayland &gnome = *m_gnome;
    const QString folder = gnome.home() + QStringLiteral("/no-plugin-") + QTest::currentDataTag();
    // Qt's platform plugins without the Wayland one.
    const QString platforms = folder + QStringLiteral("/platforms");
    QVERIFY(QDir().mkpath(platforms));
    const QDir qts(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    for (const QString &name : qts.entryList(QDir::Files)) {
        if (!name.startsWith(QLatin1String("libqwayland")))
            QVERIFY(QFile::copy(qts.filePath(name), platforms + QLatin1Char('/') + name));
    }
    QStringList arguments;
    if (askPicture) {
        const QString picture = folder + QStringLiteral("/ask.bmp");
        QVERIFY(bmpwriter::write(picture, bmpwriter::encode(bmpwriter::quadrants(4, 4), 24)));
        QVERIFY(bmpwriter::write(folder + QStringLiteral("/config/zentora/ZENTORA.INI"),
                                 "[BitMapDB]\n" + picture.toUtf8() + "=Ask,,0\n"));
        arguments << picture;
    }
    QVERIFY(gnome.own(folder));
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zentora.app.info=true"));

    QProcess program;
    const QStringList cmd
        = gnome.commandWithoutX11(QStringLiteral(ZENTORA_BINARY), arguments, env, platforms);
    program.start(cmd.first(), cmd.mid(1));
    QVERIFY(program.waitForFinished(30000));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(program.exitCode() != 0, qPrintable(err));
    const QString reason = QStringLiteral(
        "Wayland の画面に接続するための Qt のプラグインがインストールされていません");
    // The command line names the cause, in Japanese, as the window would.
    QVERIFY2(err.contains(reason) && err.contains(QStringLiteral("qt6-wayland")), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("did not answer")), qPrintable(err));
    // And the user, who sees no window and no stderr, is told the same by
    // the desktop: GNOME's own notification service answered the request.
    // (A bus monitor of the test's own saw none of the session's calls.)
    QVERIFY2(err.contains(QStringLiteral("the desktop was told")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestWaylandSessions)
#include "tst_waylandsessions.moc"
