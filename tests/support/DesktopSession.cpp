#include "DesktopSession.h"

#include "desktop/wallpaper/Presence.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

namespace {

// Every program is the leader of a process group of its own.
void newSession()
{
    ::setsid();
}

} // namespace

// --------------------------------------------------------------- session

struct DesktopSession::Program {
    QProcess process;
    qint64 pid = 0;

    ~Program() { stop(); }
    void stop()
    {
        if (pid <= 0)
            return;
        // The whole group: a program's daemons outlive it otherwise.
        ::kill(-pid_t(pid), SIGTERM);
        if (!process.waitForFinished(3000))
            ::kill(-pid_t(pid), SIGKILL);
        process.waitForFinished(2000);
        // Stragglers that stayed in the group after the leader ended.
        QThread::msleep(50);
        ::kill(-pid_t(pid), SIGKILL);
        pid = 0;
    }
};

DesktopSession::DesktopSession(Options options)
    : m_options(options)
    , m_dir(std::make_unique<QTemporaryDir>())
    , m_extra(options.variables)
{
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // Readable by the session's user, who may not be the test's.
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);
    for (const QString &folder : {configHome(), cacheHome(), stateHome(), runtimeDir()})
        QDir().mkpath(folder);
    ::chmod(QFile::encodeName(runtimeDir()).constData(), 0700);
    if (m_options.user && !m_options.user->own(m_dir->path())) {
        m_error = QStringLiteral("cannot give the session's folders to ") + m_options.user->name();
        return;
    }

    if (m_options.x11) {
        m_xvfb = std::make_unique<XvfbServer>(m_options.screen, 24, m_options.monitors);
        if (!m_xvfb->isRunning()) {
            m_error = m_xvfb->errorString();
            return;
        }
    }
    if (m_options.systemBus) {
        m_systemBus = std::make_unique<Program>();
        qint64 pid = 0;
        m_error = startBus(true, *m_systemBus, m_systemBusAddress, pid);
        if (!m_error.isEmpty())
            return;
    }
    if (m_options.bus) {
        m_bus = std::make_unique<Program>();
        m_error = startBus(false, *m_bus, m_busAddress, m_busPid);
        if (!m_error.isEmpty())
            return;
    }
}

// The bus's configuration: its socket in the session's folder (removed with
// it), every user let in (the test may not be the session's user), and the
// services it may start.
QString DesktopSession::startBus(bool system, Program &bus, QString &address, qint64 &pid)
{
    QByteArray services;
    if (!system && m_options.busActivation && m_options.ownServiceFolder) {
        QDir().mkpath(serviceFolder());
        const QDir systemServices(QStringLiteral("/usr/share/dbus-1/services"));
        for (const QString &name : systemServices.entryList({QStringLiteral("*.service")}))
            QFile::link(systemServices.filePath(name), QDir(serviceFolder()).filePath(name));
        services = "<servicedir>" + QFile::encodeName(serviceFolder()) + "</servicedir>";
    } else if (!system && m_options.busActivation) {
        services = "<standard_session_servicedirs/>";
    }
    const QString config
        = m_dir->filePath(system ? QStringLiteral("system-bus.conf") : QStringLiteral("bus.conf"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the bus configuration");
    f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
            "1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>"
            + QByteArray(system ? "system" : "session") + "</type><keep_umask/><listen>unix:dir="
            + QFile::encodeName(m_dir->path()) + "</listen><auth>EXTERNAL</auth>" + services
            + "<policy context=\"default\"><allow user=\"*\"/>"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow receive_sender=\"*\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    f.close();
    if (m_options.user && !m_options.user->own(config))
        return QStringLiteral("cannot give the bus configuration to ") + m_options.user->name();
    const QString program = QStringLiteral("dbus-daemon");
    const QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                                QStringLiteral("--print-pid=1"),
                                QStringLiteral("--config-file=") + config};
    bus.process.setChildProcessModifier(newSession);
    bus.process.setStandardInputFile(QProcess::nullDevice());
    // The session's own user runs it, so that what it starts (dconf) writes
    // that user's files.
    if (m_options.user && m_options.user->isOther()) {
        const QStringList command = m_options.user->command(program, arguments, environment());
        bus.process.start(command.first(), command.mid(1));
    } else {
        bus.process.setProcessEnvironment(environment());
        bus.process.start(program, arguments);
    }
    if (!bus.process.waitForStarted(5000))
        return QStringLiteral("dbus-daemon did not start");
    bus.pid = bus.process.processId();
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    while (out.count('\n') < 2 && timer.elapsed() < 10000
           && bus.process.state() == QProcess::Running) {
        bus.process.waitForReadyRead(200);
        out += bus.process.readAllStandardOutput();
    }
    const QList<QByteArray> lines = out.split('\n');
    if (lines.size() < 3)
        return QStringLiteral("dbus-daemon gave no address");
    address = QString::fromUtf8(lines.at(0).trimmed());
    pid = lines.at(1).trimmed().toLongLong();
    return QString();
}

DesktopSession::~DesktopSession()
{
    stopPrograms();
    m_bus.reset();
    m_systemBus.reset();
    m_xvfb.reset();
    // Files the session's user made are removed as root; as that user they
    // are the test's own anyway.
}

QString DesktopSession::display() const
{
    return m_xvfb ? m_xvfb->display() : QString();
}

QString DesktopSession::home() const
{
    return m_dir->filePath(QStringLiteral("home"));
}

QString DesktopSession::runtimeDir() const
{
    return m_dir->filePath(QStringLiteral("run"));
}

QProcessEnvironment DesktopSession::environment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"),
               qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    // No file system daemons, no accessibility bus: nothing else on the bus.
    env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
    env.insert(QStringLiteral("GVFS_DISABLE_FUSE"), QStringLiteral("1"));
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("0"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("0"));
    if (!display().isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display());
    if (!m_busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    if (!m_systemBusAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemBusAddress);
    env.insert(m_extra);
    return env;
}

zentora::wallpaper::Environment DesktopSession::wallpaperEnvironment(const QString &desktop) const
{
    const QProcessEnvironment env = environment();
    zentora::wallpaper::Environment w;
    w.xdgCurrentDesktop = desktop;
    w.display = display();
    w.dbusSessionBusAddress = m_busAddress;
    w.path = env.value(QStringLiteral("PATH"));
    w.home = home();
    w.xdgConfigHome = configHome();
    w.xdgCacheHome = cacheHome();
    w.xdgStateHome = stateHome();
    w.xdgRuntimeDir = runtimeDir();
    w.swaySock = env.value(QStringLiteral("SWAYSOCK"));
    w.waylandDisplay = env.value(QStringLiteral("WAYLAND_DISPLAY"));
    return w;
}

bool DesktopSession::start(const QString &program, const QStringList &arguments)
{
    auto p = std::make_unique<Program>();
    p->process.setChildProcessModifier(newSession);
    p->process.setStandardInputFile(QProcess::nullDevice());
    p->process.setStandardOutputFile(QProcess::nullDevice());
    p->process.setStandardErrorFile(
        m_dir->filePath(QFileInfo(program).fileName() + QStringLiteral(".log")), QIODevice::Append);
    if (m_options.user && m_options.user->isOther()) {
        const QStringList command = m_options.user->command(program, arguments, environment());
        p->process.start(command.first(), command.mid(1));
    } else {
        p->process.setProcessEnvironment(environment());
        p->process.start(program, arguments);
    }
    if (!p->process.waitForStarted(5000))
        return false;
    p->pid = p->process.processId();
    m_programs.push_back(std::move(p));
    return true;
}

QByteArray DesktopSession::programLog(const QString &program) const
{
    QFile log(m_dir->filePath(QFileInfo(program).fileName() + QStringLiteral(".log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

bool DesktopSession::startWindowManager(const QString &program, const QStringList &arguments)
{
    if (!start(program, arguments))
        return false;
    const QByteArray name = display().toLatin1();
    return waitFor(
        [&] {
            xcb_connection_t *c = xcb_connect(name.constData(), nullptr);
            bool managed = false;
            if (!xcb_connection_has_error(c)) {
                const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
                const char atomName[] = "_NET_SUPPORTING_WM_CHECK";
                xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
                    c, xcb_intern_atom(c, 1, sizeof atomName - 1, atomName), nullptr);
                if (atom && atom->atom != XCB_ATOM_NONE) {
                    xcb_get_property_reply_t *p = xcb_get_property_reply(
                        c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                        nullptr);
                    // Its check window must exist: a manager that ended leaves the
                    // property behind.
                    if (p && xcb_get_property_value_length(p) == 4) {
                        const xcb_window_t check
                            = *static_cast<const xcb_window_t *>(xcb_get_property_value(p));
                        xcb_get_geometry_reply_t *g
                            = xcb_get_geometry_reply(c, xcb_get_geometry(c, check), nullptr);
                        managed = g != nullptr;
                        std::free(g);
                    }
                    std::free(p);
                }
                std::free(atom);
            }
            xcb_disconnect(c);
            return managed;
        },
        10000);
}

RunOutput DesktopSession::run(const QString &program, const QStringList &arguments,
                              int timeoutMs) const
{
    RunOutput out;
    QProcess p;
    p.setChildProcessModifier(newSession);
    p.setStandardInputFile(QProcess::nullDevice());
    if (m_options.user && m_options.user->isOther()) {
        const QStringList command = m_options.user->command(program, arguments, environment());
        p.start(command.first(), command.mid(1));
    } else {
        p.setProcessEnvironment(environment());
        p.start(program, arguments);
    }
    if (!p.waitForStarted(5000))
        return out;
    const qint64 pid = p.processId();
    if (!p.waitForFinished(timeoutMs)) {
        ::kill(-pid_t(pid), SIGKILL);
        p.waitForFinished(2000);
        return out;
    }
    out.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    out.out = p.readAllStandardOutput();
    out.err = p.readAllStandardError();
    return out;
}

void DesktopSession::stopPrograms()
{
    while (!m_programs.empty())
        m_programs.pop_back();
}

bool DesktopSession::waitFor(const std::function<bool()> &ready, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

bool DesktopSession::busNameOwned(const QString &name) const
{
    zentora::wallpaper::Environment env;
    env.dbusSessionBusAddress = m_busAddress;
    return zentora::wallpaper::busNameOwned(env, name.toLatin1().constData()).isDone();
}

QImage DesktopSession::grabScreen() const
{
    if (m_xvfb)
        return m_xvfb->grabRoot();
    const QString file = runtimeDir() + QStringLiteral("/screen.png");
    QFile::remove(file);
    if (run(QStringLiteral("grim"), {file}).exitCode != 0)
        return QImage();
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

bool desktopWindowShown(const QString &display, const QString &wmClass)
{
    return zentora::wallpaper::desktopWindowOn(display, wmClass, QDeadlineTimer(5000)).isDone();
}

} // namespace test
