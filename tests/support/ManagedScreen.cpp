#include "ManagedScreen.h"

#include "DesktopSession.h"
#include "XProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentora::test {

struct ManagedScreen::Parts {
    ::test::SessionUser user;
    std::unique_ptr<::test::DesktopSession> session;
};

const QList<WindowManagerKind> &windowManagers()
{
    static const QList<WindowManagerKind> managers{
        {QStringLiteral("openbox"),
         QStringLiteral("openbox"),
         {QStringLiteral("--sm-disable")},
         QStringLiteral("openbox"),
         {}},
        {QStringLiteral("xfwm4"),
         QStringLiteral("xfwm4"),
         {QStringLiteral("--compositor=off"), QStringLiteral("--sm-client-disable")},
         QStringLiteral("xfwm4"),
         QStringLiteral("XFCE")},
        {QStringLiteral("marco"),
         QStringLiteral("marco"),
         {QStringLiteral("--replace"), QStringLiteral("--sm-disable")},
         QStringLiteral("marco"),
         QStringLiteral("MATE")},
        {QStringLiteral("metacity"),
         QStringLiteral("metacity"),
         {QStringLiteral("--replace"), QStringLiteral("--sm-disable")},
         QStringLiteral("metacity"),
         QStringLiteral("GNOME-Flashback:GNOME")},
        {QStringLiteral("mutter"),
         QStringLiteral("gnome-shell"),
         {QStringLiteral("--x11"), QStringLiteral("--replace")},
         QStringLiteral("gnome-shell"),
         QStringLiteral("GNOME"),
         {},
         true},
        {QStringLiteral("muffin"),
         QStringLiteral("muffin"),
         {QStringLiteral("--replace")},
         QStringLiteral("muffin"),
         QStringLiteral("X-Cinnamon")},
        {QStringLiteral("kwin_x11"),
         QStringLiteral("kwin_x11"),
         {QStringLiteral("--replace")},
         QStringLiteral("kwin-x11"),
         QStringLiteral("KDE")},
    };
    return managers;
}

std::optional<WindowManagerKind> windowManager(const QString &name)
{
    for (const WindowManagerKind &m : windowManagers()) {
        if (m.name == name)
            return m;
    }
    return std::nullopt;
}

ManagedScreen::ManagedScreen(const WindowManagerKind &manager, QSize size)
    : m_parts(std::make_unique<Parts>())
{
    if (!m_parts->user.isReady()) {
        m_error = m_parts->user.errorString();
        return;
    }
    ::test::DesktopSession::Options options;
    options.screen = size;
    options.bus = false; // the buses run as the session's user, below
    options.user = &m_parts->user;
    m_parts->session = std::make_unique<::test::DesktopSession>(options);
    if (!m_parts->session->isReady()) {
        m_error = m_parts->session->errorString();
        return;
    }
    const QString run = m_parts->session->runtimeDir();
    if (!startBus(run + QStringLiteral("/bus")) || !startBus(run + QStringLiteral("/system_bus")))
        return;
    m_parts->session->setVariable(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                  QStringLiteral("unix:path=") + run + QStringLiteral("/bus"));
    m_parts->session->setVariable(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                                  QStringLiteral("unix:path=") + run
                                      + QStringLiteral("/system_bus"));
    // The managers' own dialogs and sounds stay out of the way.
    m_parts->session->setVariable(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    m_logFile = QFileInfo(m_parts->session->home())
                    .dir()
                    .filePath(QFileInfo(manager.program).fileName() + QStringLiteral(".log"));
    if (!m_parts->session->startWindowManager(manager.program, manager.arguments)) {
        m_error = manager.name + QStringLiteral(" does not manage the screen: ")
            + QString::fromLocal8Bit(log().right(2000));
        return;
    }
    if (!manager.readyProperty.isEmpty()) {
        const QByteArray display = m_parts->session->display().toLatin1();
        const bool ready = ::test::DesktopSession::waitFor(
            [&] {
                X x(display.constData());
                return !x.property(x.root(), manager.readyProperty.constData()).isEmpty();
            },
            10000);
        if (!ready)
            m_error = manager.name + QStringLiteral(" never finished its start");
    }
    if (m_error.isEmpty() && manager.startsInOverview && !leaveOverview())
        m_error = manager.name + QStringLiteral(" never left its overview");
}

ManagedScreen::~ManagedScreen()
{
    // The manager and the buses before the server, then the user.
    m_parts->session.reset();
}

QString ManagedScreen::display() const
{
    return m_parts->session ? m_parts->session->display() : QString();
}

QImage ManagedScreen::grab() const
{
    return m_parts->session ? m_parts->session->grabScreen() : QImage();
}

QByteArray ManagedScreen::log() const
{
    QFile f(m_logFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ManagedScreen::leaveOverview()
{
    const auto shell = [this](const QString &method, const QStringList &arguments) {
        return m_parts->session
            ->run(QStringLiteral("gdbus"),
                  QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                              QStringLiteral("--dest"), QStringLiteral("org.gnome.Shell"),
                              QStringLiteral("--object-path"), QStringLiteral("/org/gnome/Shell"),
                              QStringLiteral("--method"),
                              QStringLiteral("org.freedesktop.DBus.Properties.") + method,
                              QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive")}
                      + arguments,
                  5000)
            .out.trimmed();
    };
    // The shell answers before it shows its overview: first the overview,
    // then out of it, and it stays out.
    if (!::test::DesktopSession::waitFor(
            [&] { return shell(QStringLiteral("Get"), {}) == "(<true>,)"; }, 60000))
        return false;
    int out = 0;
    return ::test::DesktopSession::waitFor(
        [&] {
            if (shell(QStringLiteral("Get"), {}) == "(<false>,)")
                return ++out >= 5;
            out = 0;
            shell(QStringLiteral("Set"), {QStringLiteral("<false>")});
            return false;
        },
        30000);
}

bool ManagedScreen::startBus(const QString &socket)
{
    const bool started
        = m_parts->session->start(QStringLiteral("dbus-daemon"),
                                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                   QStringLiteral("--address=unix:path=") + socket});
    if (!started
        || !::test::DesktopSession::waitFor([&] { return QFileInfo::exists(socket); }, 10000)) {
        m_error = QStringLiteral("dbus-daemon did not start on ") + socket;
        return false;
    }
    return true;
}

} // namespace zentora::test
