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
         QStringLiteral("openbox")},
        {QStringLiteral("xfwm4"),
         QStringLiteral("xfwm4"),
         {QStringLiteral("--compositor=off"), QStringLiteral("--sm-client-disable")},
         QStringLiteral("xfwm4")},
        {QStringLiteral("marco"),
         QStringLiteral("marco"),
         {QStringLiteral("--replace"), QStringLiteral("--sm-disable")},
         QStringLiteral("marco")},
        {QStringLiteral("metacity"),
         QStringLiteral("metacity"),
         {QStringLiteral("--replace"), QStringLiteral("--sm-disable")},
         QStringLiteral("metacity")},
        {QStringLiteral("mutter"),
         QStringLiteral("gnome-shell"),
         {QStringLiteral("--x11"), QStringLiteral("--replace")},
         QStringLiteral("gnome-shell")},
        {QStringLiteral("muffin"),
         QStringLiteral("muffin"),
         {QStringLiteral("--replace")},
         QStringLiteral("muffin")},
        {QStringLiteral("kwin_x11"),
         QStringLiteral("kwin_x11"),
         {QStringLiteral("--replace")},
         QStringLiteral("kwin-x11")},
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
