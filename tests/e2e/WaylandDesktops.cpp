#include "WaylandDesktops.h"

#include "Require.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

namespace test {

namespace {

constexpr int kStartMs = 60000;

std::optional<QString>
missingOf(std::initializer_list<std::pair<const char *, const char *>> programs)
{
    for (const auto &[program, package] : programs) {
        if (auto missing
            = zentora::test::missingProgram(QLatin1String(program), QLatin1String(package)))
            return missing;
    }
    return std::nullopt;
}

void stopGroup(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const pid_t group = pid_t(process.processId());
    ::kill(-group, SIGTERM);
    if (!process.waitForFinished(5000)) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(5000);
    }
}

// ------------------------------------------------------------------ GNOME

// Keys go in through mutter's RemoteDesktop API, as a remote desktop's do;
// the screen comes from gnome-screenshot (the Shell's own call refuses
// other callers).
class GnomeWayland final : public WaylandDesktop {
public:
    ~GnomeWayland() override
    {
        if (m_bus) {
            m_bus.reset();
            QDBusConnection::disconnectFromBus(busName());
        }
    }
    QString start() override;
    QSize screen() const override { return {1280, 800}; }
    bool pressKey(const QString &key, bool native) override;
    QString wallpaperState() const override
    {
        return QString::fromUtf8(
            run(QStringLiteral("gsettings"),
                {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                 QStringLiteral("picture-options")})
                .out);
    }
    void screenshot(const QString &name) const override;

private:
    QString busName() const { return QStringLiteral("gnome-wayland-%1").arg(::getpid()); }
    QString startKeyboard();
    bool sendKeysym(quint32 keysym, bool down);

    std::optional<QDBusConnection> m_bus;
    QString m_keyboard; // the RemoteDesktop session's object path
};

QString GnomeWayland::start()
{
    if (auto missing = missingOf({{"gnome-shell", "gnome-shell"},
                                  {"gsettings", "libglib2.0-bin"},
                                  {"gnome-screenshot", "gnome-screenshot"}}))
        return *missing;
    DesktopSession::Options options;
    options.variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
    if (QString error = startSession(options); !error.isEmpty())
        return error;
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
    m_waylandDisplay = QStringLiteral("wayland-0");
    if (QString error
        = startCompositor(QStringLiteral("gnome-shell"),
                          {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                           QStringLiteral("--virtual-monitor"),
                           QStringLiteral("%1x%2").arg(screen().width()).arg(screen().height())},
                          QStringLiteral("gnome-shell.log"));
        !error.isEmpty())
        return error;
    if (!DesktopSession::waitFor(
            [&] { return m_session->busNameOwned(QStringLiteral("org.gnome.Shell")); }, kStartMs))
        return QStringLiteral("GNOME Shell did not come up; see ") + compositorLog();
    if (QString error = findXwayland(QStringLiteral(".mutter-Xwaylandauth.*")); !error.isEmpty())
        return error;
    return startKeyboard();
}

QString GnomeWayland::startKeyboard()
{
    m_bus.emplace(QDBusConnection::connectToBus(m_session->busAddress(), busName()));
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
    if (!pressKey(QStringLiteral("Escape"), true))
        return QStringLiteral("no key went in");
    QTest::qWait(500); // no animations: the overview is gone in a frame
    return QString();
}

bool GnomeWayland::pressKey(const QString &key, bool)
{
    // The keys the tests press, as keysyms: a letter's is its code.
    const bool alt = key.startsWith(QLatin1String("alt+"));
    const QString name = alt ? key.mid(4) : key;
    quint32 keysym = 0;
    if (name == QLatin1String("Return"))
        keysym = 0xff0d;
    else if (name == QLatin1String("Escape"))
        keysym = 0xff1b;
    else if (name.size() == 1 && name.at(0).isLower())
        keysym = name.at(0).unicode();
    else
        return false;
    constexpr quint32 kAltL = 0xffe9;
    return (!alt || sendKeysym(kAltL, true)) && sendKeysym(keysym, true)
        && sendKeysym(keysym, false) && (!alt || sendKeysym(kAltL, false));
}

bool GnomeWayland::sendKeysym(quint32 keysym, bool down)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.RemoteDesktop"), m_keyboard,
        QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
        QStringLiteral("NotifyKeyboardKeysym"));
    m << keysym << down;
    return m_bus->call(m, QDBus::Block, 5000).type() != QDBusMessage::ErrorMessage;
}

void GnomeWayland::screenshot(const QString &name) const
{
    const QString folder = qEnvironmentVariable("ZENTORA_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const QString inSession = home() + QStringLiteral("/shot.png");
    run(QStringLiteral("gnome-screenshot"), {QStringLiteral("-f"), inSession});
    QFile::remove(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    QFile::copy(inSession, folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// ----------------------------------------------------------------- Plasma

// kwin_wayland on its virtual output with plasmashell. The binary carries a
// file capability that a container cannot grant: a copy without it runs.
// kwin has no virtual keyboard protocol: keys go into its Wayland windows
// through its own fake input, which it offers to a program only when that
// program's desktop file asks for it (as a real one installed with it does),
// and into its X side through xdotool. Its own windows are read through a
// kwin script, whose print() goes to kwin's log.
class PlasmaWayland final : public WaylandDesktop {
public:
    QString start() override;
    QSize screen() const override { return {1280, 800}; }
    QList<ShownWindow> windows(const QString &name, bool native) const override;
    bool pressKey(const QString &key, bool native) override;
    bool putAway(const ShownWindow &window, bool native) override;
    QString wallpaperState() const override
    {
        QFile f(home() + QStringLiteral("/.config/plasma-org.kde.plasma.desktop-appletsrc"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    // Runs `body` (JavaScript, with `list`, the windows, and `out`, what to
    // print) in kwin; what it put into `out`.
    QStringList script(const QString &body) const;
    // The desktop file that lets the tests' key program at kwin's fake
    // input, in a data folder of the session's own.
    QString installKeysDesktopFile();
    mutable int m_scripts = 0;
};

// The evdev codes of a key the tests press ("Return", "alt+v"), as
// zentora-test-keys takes them; empty for one it does not know.
QString evdevChord(const QString &key)
{
    static const std::map<QString, int> codes = {{QStringLiteral("Return"), 28},
                                                 {QStringLiteral("Escape"), 1},
                                                 {QStringLiteral("alt"), 56},
                                                 {QStringLiteral("space"), 57},
                                                 {QStringLiteral("Tab"), 15}};
    // The letters by their rows on the keyboard.
    static const std::pair<const char *, int> rows[]
        = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
    QStringList chord;
    for (const QString &part : key.split(QLatin1Char('+'))) {
        int code = 0;
        if (const auto known = codes.find(part); known != codes.end())
            code = known->second;
        for (const auto &[letters, first] : rows) {
            const qsizetype at = part.size() == 1 ? QLatin1String(letters).indexOf(part) : -1;
            if (at >= 0)
                code = first + int(at);
        }
        if (code == 0)
            return QString();
        chord << QString::number(code);
    }
    return chord.join(QLatin1Char('+'));
}

QString PlasmaWayland::installKeysDesktopFile()
{
    // kwin finds a client's desktop file by the first word of its Exec line,
    // the program's canonical path.
    const QString data = home() + QStringLiteral("/test-data");
    const QString program = QFileInfo(QStringLiteral(ZENTORA_TEST_KEYS)).canonicalFilePath();
    QFile f(data + QStringLiteral("/applications/zentora-test-keys.desktop"));
    if (program.isEmpty() || !QDir().mkpath(data + QStringLiteral("/applications"))
        || !f.open(QIODevice::WriteOnly))
        return QStringLiteral("no desktop file for the tests' keys");
    f.write("[Desktop Entry]\nType=Application\nName=Zentora test keys\nNoDisplay=true\nExec="
            + program.toUtf8() + "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n");
    f.close();
    own(data);
    m_session->setVariable(QStringLiteral("XDG_DATA_DIRS"),
                           data + QStringLiteral(":/usr/local/share:/usr/share"));
    return QString();
}

QString PlasmaWayland::start()
{
    if (auto missing = missingOf({{"kwin_wayland", "kwin-wayland"},
                                  {"plasmashell", "plasma-workspace"},
                                  {"gdbus", "libglib2.0-bin"}}))
        return *missing;
    const QString kam = QStringLiteral("/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd");
    DesktopSession::Options options;
    m_waylandDisplay = QStringLiteral("wayland-0");
    // The bus starts Plasma's services: on the compositor's screen.
    options.variables.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    options.variables.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    options.variables.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    options.variables.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
    options.variables.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
    if (QString error = startSession(options); !error.isEmpty())
        return error;
    if (QString error = installKeysDesktopFile(); !error.isEmpty())
        return error;
    const QString kwin = home() + QStringLiteral("/kwin_wayland");
    if (!QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), kwin) || !own(kwin))
        return QStringLiteral("no copy of kwin_wayland");
    if (QString error
        = startCompositor(kwin,
                          {QStringLiteral("--virtual"), QStringLiteral("--width"),
                           QString::number(screen().width()), QStringLiteral("--height"),
                           QString::number(screen().height()), QStringLiteral("--xwayland"),
                           QStringLiteral("--socket"), m_waylandDisplay},
                          QStringLiteral("kwin.log"));
        !error.isEmpty())
        return error;
    if (!DesktopSession::waitFor(
            [&] { return m_session->busNameOwned(QStringLiteral("org.kde.KWin")); }, kStartMs))
        return QStringLiteral("kwin_wayland did not come up; see ") + compositorLog();
    if (QString error = findXwayland(QString()); !error.isEmpty())
        return error;
    // As Plasma's start-up does: the activity manager, then the shell, both
    // on Wayland.
    QProcessEnvironment shell;
    shell.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    if (!startInSession(kam, {}, shell, QStringLiteral("kactivitymanagerd.log"))
        || !DesktopSession::waitFor(
            [&] { return m_session->busNameOwned(QStringLiteral("org.kde.ActivityManager")); },
            kStartMs))
        return QStringLiteral("kactivitymanagerd did not come up");
    if (!startInSession(QStringLiteral("plasmashell"), {}, shell, QStringLiteral("plasma.log"))
        || !DesktopSession::waitFor(
            [&] { return m_session->busNameOwned(QStringLiteral("org.kde.plasmashell")); },
            kStartMs))
        return QStringLiteral("plasmashell did not come up");
    // Ready once its panel is there: the work area is final.
    if (!DesktopSession::waitFor(
            [&] {
                return script(QStringLiteral("for (var i = 0; i < list.length; i++)\n"
                                             "  if (list[i].dock) out.push('panel');\n"))
                    .contains(QStringLiteral("panel"));
            },
            kStartMs))
        return QStringLiteral("plasmashell showed no panel");
    return QString();
}

QStringList PlasmaWayland::script(const QString &body) const
{
    const int n = ++m_scripts;
    const QString marker = QStringLiteral("zentora-probe-%1").arg(n);
    const QString path = home() + QStringLiteral("/%1.js").arg(marker);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QStringLiteral("var list = workspace.clientList();\nvar out = [];\n%1\n"
                           "print('%2 ' + JSON.stringify(out));\n")
                .arg(body, marker)
                .toUtf8());
    f.close();
    own(path);
    const auto call = [&](const QString &object, const QString &method, const QStringList &args) {
        return run(QStringLiteral("gdbus"),
                   QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                               QStringLiteral("--dest"), QStringLiteral("org.kde.KWin"),
                               QStringLiteral("--object-path"), object, QStringLiteral("--method"),
                               method}
                       + args);
    };
    const RunOutput loaded
        = call(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting.loadScript"),
               {path, marker});
    const QString id
        = QString::fromUtf8(loaded.out).remove(QRegularExpression(QStringLiteral("\\D")));
    if (id.isEmpty())
        return {};
    call(QLatin1Char('/') + id, QStringLiteral("org.kde.kwin.Script.run"), {});
    QStringList printed;
    const QString prefix = marker + QLatin1Char(' ');
    DesktopSession::waitFor(
        [&] {
            QFile log(m_compositorLog);
            if (!log.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray &line : log.readAll().split('\n')) {
                const QString text = QString::fromUtf8(line);
                const qsizetype at = text.indexOf(prefix);
                if (at < 0)
                    continue;
                for (const QJsonValue &v :
                     QJsonDocument::fromJson(text.mid(at + prefix.size()).toUtf8()).array())
                    printed << v.toString();
                return true;
            }
            return false;
        },
        10000);
    call(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting.unloadScript"),
         {marker});
    return printed;
}

QList<ShownWindow> PlasmaWayland::windows(const QString &name, bool native) const
{
    if (!native)
        return WaylandDesktop::windows(name, native);
    QList<ShownWindow> found;
    const QStringList lines = script(
        QStringLiteral("for (var i = 0; i < list.length; i++) {\n"
                       "  var c = list[i];\n"
                       "  if (c.caption != %1) continue;\n"
                       "  out.push(JSON.stringify([String(c.internalId), c.x, c.y, c.width,\n"
                       "    c.height, !c.minimized, c.active,\n"
                       "    c.transientFor ? c.transientFor.caption : '', c.modal]));\n"
                       "}\n")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1)));
    for (const QString &line : lines) {
        const QJsonArray a = QJsonDocument::fromJson(line.toUtf8()).array();
        found << ShownWindow{
            a[0].toString(), QRect(a[1].toInt(), a[2].toInt(), a[3].toInt(), a[4].toInt()),
            a[5].toBool(),   a[6].toBool(),
            a[7].toString(), a[8].toBool()};
    }
    return found;
}

bool PlasmaWayland::pressKey(const QString &key, bool native)
{
    if (!native)
        return WaylandDesktop::pressKey(key, native);
    const QString chord = evdevChord(key);
    return !chord.isEmpty() && run(QStringLiteral(ZENTORA_TEST_KEYS), {chord}).exitCode == 0;
}

bool PlasmaWayland::putAway(const ShownWindow &window, bool native)
{
    if (!native)
        return WaylandDesktop::putAway(window, native);
    script(QStringLiteral("for (var i = 0; i < list.length; i++)\n"
                          "  if (String(list[i].internalId) == '%1') list[i].minimized = true;\n")
               .arg(window.id));
    return DesktopSession::waitFor(
        [&] {
            return !script(QStringLiteral("for (var i = 0; i < list.length; i++)\n"
                                          "  if (String(list[i].internalId) == '%1'\n"
                                          "      && list[i].minimized) out.push('away');\n")
                               .arg(window.id))
                        .isEmpty();
        },
        10000);
}

// ------------------------------------------------------------------- sway

// sway on its headless backend, Xwayland enabled, otherwise as installed:
// an activation it grants marks the window urgent unless the user set
// focus_on_window_activation to have it focused. It knows no minimising, so a
// window is put away on another workspace. wtype types into its windows.
class SwayWayland final : public WaylandDesktop {
public:
    QString start() override;
    QSize screen() const override { return {1280, 720}; } // the headless output's mode
    bool tiles() const override { return true; }
    QList<ShownWindow> windows(const QString &name, bool native) const override;
    bool pressKey(const QString &key, bool native) override;
    bool putAway(const ShownWindow &window, bool native) override;
    bool setActivation(const QString &mode) override
    {
        return run(QStringLiteral("swaymsg"), {QStringLiteral("focus_on_window_activation"), mode})
                   .exitCode
            == 0;
    }
    QString wallpaperState() const override
    {
        return QString::fromUtf8(
            run(QStringLiteral("ps"),
                {QStringLiteral("-u"), m_user.name(), QStringLiteral("-o"), QStringLiteral("args")})
                .out);
    }
    void screenshot(const QString &name) const override;
    QProcessEnvironment environment() const override
    {
        QProcessEnvironment env = WaylandDesktop::environment();
        env.insert(QStringLiteral("SWAYSOCK"), m_swaySocket);
        return env;
    }

private:
    QString m_swaySocket;
};

QString SwayWayland::start()
{
    if (auto missing = missingOf({{"sway", "sway"},
                                  {"swaymsg", "sway"},
                                  {"wtype", "wtype"},
                                  {"swaybg", "swaybg"},
                                  {"grim", "grim"}}))
        return *missing;
    DesktopSession::Options options;
    options.variables.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    options.variables.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    options.variables.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    options.variables.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    options.variables.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    if (QString error = startSession(options); !error.isEmpty())
        return error;
    const QString config = home() + QStringLiteral("/sway.conf");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("no sway configuration");
    f.write("xwayland enable\noutput * bg #102030 solid_color\n");
    f.close();
    own(config);
    if (QString error = startCompositor(QStringLiteral("sway"), {QStringLiteral("-c"), config},
                                        QStringLiteral("sway.log"));
        !error.isEmpty())
        return error;
    const QDir runtime(m_session->runtimeDir());
    if (!DesktopSession::waitFor(
            [&] {
                const QStringList ipc
                    = runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
                const QStringList wayland
                    = runtime.entryList({QStringLiteral("wayland-?")}, QDir::System);
                if (ipc.isEmpty() || wayland.isEmpty())
                    return false;
                m_swaySocket = runtime.filePath(ipc.first());
                m_waylandDisplay = wayland.first();
                return true;
            },
            kStartMs))
        return QStringLiteral("sway did not come up; see ") + compositorLog();
    // Its Xwayland starts at once and takes no cookie.
    return findXwayland(QString());
}

QList<ShownWindow> SwayWayland::windows(const QString &name, bool native) const
{
    QList<ShownWindow> found;
    // sway's own view of them: natively all it tells; of X windows their
    // urgency, which X keeps no record of.
    QMap<QString, bool> urgentX;
    const RunOutput tree
        = run(QStringLiteral("swaymsg"),
              {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
    std::function<void(const QJsonObject &)> walk = [&](const QJsonObject &node) {
        const QString shell = node.value(QStringLiteral("shell")).toString();
        const bool urgent = node.value(QStringLiteral("urgent")).toBool();
        if (node.value(QStringLiteral("name")).toString() != name) {
        } else if (shell == QLatin1String("xwayland")) {
            urgentX.insert(
                QStringLiteral("0x%1").arg(node.value(QStringLiteral("window")).toInteger(), 0, 16),
                urgent);
        } else if (shell == QLatin1String("xdg_shell")) {
            const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
            found << ShownWindow{QString::number(node.value(QStringLiteral("id")).toInt()),
                                 QRect(r.value(QStringLiteral("x")).toInt(),
                                       r.value(QStringLiteral("y")).toInt(),
                                       r.value(QStringLiteral("width")).toInt(),
                                       r.value(QStringLiteral("height")).toInt()),
                                 node.value(QStringLiteral("visible")).toBool(),
                                 node.value(QStringLiteral("focused")).toBool(),
                                 QString(),
                                 false,
                                 urgent};
        }
        for (const char *children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
                walk(child.toObject());
        }
    };
    walk(QJsonDocument::fromJson(tree.out).object());
    if (native)
        return found;
    QList<ShownWindow> x = xWindows(name);
    for (ShownWindow &w : x)
        w.urgent = urgentX.value(w.id);
    return x;
}

bool SwayWayland::pressKey(const QString &key, bool)
{
    // Through sway for its X windows too, as a keyboard's keys go: wtype's
    // keyboard brings its own keymap, which Xwayland then keeps, so X test
    // keys sent after it would be read in that keymap and mean other keys.
    QStringList arguments;
    QString name = key;
    if (key.startsWith(QLatin1String("alt+"))) {
        name = key.mid(4);
        arguments << QStringLiteral("-M") << QStringLiteral("alt") << name << QStringLiteral("-m")
                  << QStringLiteral("alt");
    } else {
        arguments << QStringLiteral("-k") << name;
    }
    arguments = QStringList{QStringLiteral("-s"), QStringLiteral("300")} + arguments
        + QStringList{QStringLiteral("-s"), QStringLiteral("300")};
    return run(QStringLiteral("wtype"), arguments).exitCode == 0;
}

bool SwayWayland::putAway(const ShownWindow &, bool)
{
    return run(QStringLiteral("swaymsg"), {QStringLiteral("workspace"), QStringLiteral("2")})
               .exitCode
        == 0;
}

void SwayWayland::screenshot(const QString &name) const
{
    const QString folder = qEnvironmentVariable("ZENTORA_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const QString inSession = home() + QStringLiteral("/shot.png");
    run(QStringLiteral("grim"), {inSession});
    QFile::remove(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    QFile::copy(inSession, folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// ------------------------------------------------------------------- base

std::unique_ptr<WaylandDesktop> WaylandDesktop::create(WaylandKind kind)
{
    switch (kind) {
    case WaylandKind::Gnome:
        return std::make_unique<GnomeWayland>();
    case WaylandKind::Plasma:
        return std::make_unique<PlasmaWayland>();
    case WaylandKind::Sway:
        return std::make_unique<SwayWayland>();
    }
    return nullptr;
}

WaylandDesktop::~WaylandDesktop()
{
    stop();
}

void WaylandDesktop::stop()
{
    for (const auto &helper : m_helpers)
        stopGroup(*helper);
    m_helpers.clear();
    stopGroup(m_compositor);
    m_session.reset();
}

QString WaylandDesktop::startSession(DesktopSession::Options options)
{
    if (::geteuid() != 0)
        return QStringLiteral("the compositor's namespace needs root (unshare -n -m)");
    if (auto missing = missingOf({{"Xwayland", "xwayland"},
                                  {"unshare", "util-linux"},
                                  {"nsenter", "util-linux"},
                                  {"xdotool", "xdotool"},
                                  {"xwininfo", "x11-utils"},
                                  {"xprop", "x11-utils"}}))
        return *missing;
    if (!m_user.isReady())
        return m_user.errorString();
    options.x11 = false;
    options.user = &m_user;
    options.systemBus = true;
    m_session = std::make_unique<DesktopSession>(options);
    return m_session->isReady() ? QString() : m_session->errorString();
}

QString WaylandDesktop::startCompositor(const QString &program, const QStringList &arguments,
                                        const QString &log)
{
    // The namespace's own socket folder first, then the compositor as its user.
    const QStringList compositor = m_user.command(program, arguments, m_session->environment());
    m_compositorLog = home() + QLatin1Char('/') + log;
    m_compositor.setChildProcessModifier([] { ::setsid(); });
    m_compositor.setStandardInputFile(QProcess::nullDevice());
    m_compositor.setStandardOutputFile(m_compositorLog);
    m_compositor.setStandardErrorFile(m_compositorLog, QIODevice::Append);
    // A /tmp of its own: the X servers' lock files there are its own too
    // (wlroots takes no number above 32, and a busy machine holds them
    // all). The folders under the old /tmp that the session runs from stay
    // there: its own, and the build's (a checkout in /tmp).
    QStringList carried;
    for (const QString &folder : {QFileInfo(home()).path(), QStringLiteral(ZENTORA_BUILD_DIR),
                                  QStringLiteral(ZENTORA_SOURCE_DIR)}) {
        const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        if (clean.startsWith(QLatin1String("/tmp/")))
            carried << clean.mid(5);
    }
    m_compositor.start(
        QStringLiteral("unshare"),
        QStringList{QStringLiteral("-n"), QStringLiteral("-m"), QStringLiteral("--propagation"),
                    QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("mount --bind /tmp /mnt && mount -t tmpfs -o mode=1777 tmpfs /tmp"
                                   " && while [ \"$1\" != -- ]; do mkdir -p \"/tmp/$1\""
                                   " && mount --bind \"/mnt/$1\" \"/tmp/$1\" || exit 1; shift; done"
                                   " && shift && umount -l /mnt"
                                   " && mkdir -m 1777 /tmp/.X11-unix && exec \"$@\""),
                    QStringLiteral("sh")}
            + carried + QStringList{QStringLiteral("--")} + compositor);
    if (!m_compositor.waitForStarted(5000))
        return QStringLiteral("unshare did not start");
    if (m_waylandDisplay.isEmpty())
        return QString();
    const QString socket = m_session->runtimeDir() + QLatin1Char('/') + m_waylandDisplay;
    if (!DesktopSession::waitFor([&] { return QFileInfo::exists(socket); }, kStartMs))
        return program + QStringLiteral(" made no Wayland socket; see ") + compositorLog();
    return QString();
}

QString WaylandDesktop::compositorLog() const
{
    QFile f(m_compositorLog);
    const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return m_compositorLog + QStringLiteral(":\n") + QString::fromLocal8Bit(text.right(2000));
}

QString WaylandDesktop::findXwayland(const QString &authPattern)
{
    // Its socket in the namespace's folder, its cookie (if any) in the
    // runtime folder.
    QString error = QStringLiteral("the compositor's Xwayland did not show up");
    DesktopSession::waitFor(
        [&] {
            if (!authPattern.isEmpty()) {
                const QStringList auth = QDir(m_session->runtimeDir())
                                             .entryList({authPattern}, QDir::Files | QDir::Hidden);
                if (auth.isEmpty())
                    return false;
                m_xauthority = m_session->runtimeDir() + QLatin1Char('/') + auth.first();
            }
            const RunOutput ls = run(QStringLiteral("ls"), {QStringLiteral("/tmp/.X11-unix")});
            const QStringList sockets
                = QString::fromLocal8Bit(ls.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (sockets.isEmpty())
                return false;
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

bool WaylandDesktop::startInSession(const QString &program, const QStringList &arguments,
                                    const QProcessEnvironment &extra, const QString &log)
{
    auto helper = std::make_unique<QProcess>();
    helper->setChildProcessModifier([] { ::setsid(); });
    helper->setStandardInputFile(QProcess::nullDevice());
    helper->setStandardOutputFile(home() + QLatin1Char('/') + log);
    helper->setStandardErrorFile(home() + QLatin1Char('/') + log, QIODevice::Append);
    const QStringList cmd = command(program, arguments, extra);
    helper->start(cmd.first(), cmd.mid(1));
    const bool started = helper->waitForStarted(5000);
    m_helpers.push_back(std::move(helper));
    return started;
}

QProcessEnvironment WaylandDesktop::environment() const
{
    QProcessEnvironment env = m_session->environment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    env.insert(QStringLiteral("DISPLAY"), m_display);
    if (!m_xauthority.isEmpty())
        env.insert(QStringLiteral("XAUTHORITY"), m_xauthority);
    return env;
}

QStringList WaylandDesktop::command(const QString &program, const QStringList &arguments,
                                    const QProcessEnvironment &extra) const
{
    QProcessEnvironment env = environment();
    env.insert(extra);
    return QStringList{QStringLiteral("nsenter"), QStringLiteral("-t"),
                       QString::number(m_compositor.processId()), QStringLiteral("-n"),
                       QStringLiteral("-m")}
    + m_user.command(program, arguments, env);
}

QStringList WaylandDesktop::commandWithoutX11(const QString &program, const QStringList &arguments,
                                              const QProcessEnvironment &extra,
                                              const QString &platforms) const
{
    QProcessEnvironment env = environment();
    env.insert(extra);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    return QStringList{QStringLiteral("nsenter"),
                       QStringLiteral("-t"),
                       QString::number(m_compositor.processId()),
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

RunOutput WaylandDesktop::run(const QString &program, const QStringList &arguments,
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

QList<ShownWindow> WaylandDesktop::windows(const QString &name, bool native) const
{
    return native ? QList<ShownWindow>() : xWindows(name);
}

QList<ShownWindow> WaylandDesktop::xWindows(const QString &name) const
{
    QList<ShownWindow> windows;
    const RunOutput found
        = run(QStringLiteral("xdotool"),
              {QStringLiteral("search"), QStringLiteral("--name"),
               QLatin1Char('^') + QRegularExpression::escape(name) + QLatin1Char('$')});
    const QString active = property({}, QStringLiteral("_NET_ACTIVE_WINDOW"));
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
        const QString transient = property(id, QStringLiteral("WM_TRANSIENT_FOR"));
        const qsizetype hash = transient.lastIndexOf(QLatin1Char(' '));
        windows << ShownWindow{
            id,
            QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                  number("Height")),
            info.contains(QLatin1String("IsViewable"))
                && !property(id, QStringLiteral("WM_STATE")).contains(QLatin1String("Iconic")),
            active.endsWith(QLatin1Char(' ') + id),
            transient.contains(QLatin1String("window id")) ? transient.mid(hash + 1) : QString(),
            property(id, QStringLiteral("_NET_WM_STATE")).contains(QLatin1String("MODAL"))};
    }
    return windows;
}

QString WaylandDesktop::property(const QString &window, const QString &name) const
{
    const RunOutput p = run(QStringLiteral("xprop"),
                            window.isEmpty() ? QStringList{QStringLiteral("-root"), name}
                                             : QStringList{QStringLiteral("-id"), window, name});
    return QString::fromLocal8Bit(p.out).trimmed();
}

bool WaylandDesktop::pressKey(const QString &key, bool)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("key"), key}).exitCode == 0;
}

bool WaylandDesktop::putAway(const ShownWindow &window, bool)
{
    if (run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), window.id}).exitCode != 0)
        return false;
    return DesktopSession::waitFor(
        [&] {
            return property(window.id, QStringLiteral("WM_STATE"))
                .contains(QLatin1String("Iconic"));
        },
        10000);
}

void WaylandDesktop::screenshot(const QString &) const
{
}

} // namespace test
