#include "desktop/Activation.h"

#include "desktop/Logging.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace zentora::desktop {

namespace {

constexpr qsizetype kMaxTokenLength = 512;

xcb_atom_t atomNamed(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The root window of the screen `window` is on.
xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const xcb_window_t root = g ? g->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(g);
    return root;
}

// The window manager decides by the user's time: the launch's, not the
// moment of the program's last event, which lies before the user's click.
void activateOnX11(QWidget *window, const QString &token)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const auto id = xcb_window_t(window->winId());
    const QByteArray startupId = token.toLatin1();
    const xcb_atom_t utf8 = atomNamed(c, "UTF8_STRING");
    // A window manager that follows launches ends the launch's busy pointer
    // and activates the window when its startup id changes.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atomNamed(c, "_NET_STARTUP_ID"), utf8, 8,
                        uint32_t(startupId.size()), startupId.constData());
    const std::uint32_t time = startupTime(token);
    if (time != 0)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atomNamed(c, "_NET_WM_USER_TIME"),
                            XCB_ATOM_CARDINAL, 32, 1, &time);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = atomNamed(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1; // from an application
    event.data.data32[1] = time; // 0: the window manager's own judgement
    const xcb_window_t root = rootOf(c, id);
    if (root != XCB_WINDOW_NONE)
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

} // namespace

QString launchToken(const QString &xdgActivationToken, const QString &desktopStartupId)
{
    if (isUsableToken(xdgActivationToken))
        return xdgActivationToken;
    return isUsableToken(desktopStartupId) ? desktopStartupId : QString();
}

bool isUsableToken(const QString &token)
{
    if (token.isEmpty() || token.size() > kMaxTokenLength)
        return false;
    for (const QChar ch : token) {
        if (ch.unicode() <= 0x20 || ch.unicode() >= 0x7f)
            return false;
    }
    return true;
}

std::uint32_t startupTime(const QString &startupId)
{
    const qsizetype at = startupId.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0)
        return 0;
    bool ok = false;
    const qulonglong time = startupId.mid(at + 5).toULongLong(&ok);
    return ok && time <= 0xffffffffu ? std::uint32_t(time) : 0;
}

bool tokenIsSingleUse()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void showRestored(QWidget *window)
{
    if (!window)
        return;
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
}

void bringToFront(QWidget *window, const QString &token)
{
    if (!window)
        return;
    showRestored(window);
    const bool usable = isUsableToken(token);
    if (usable && QGuiApplication::platformName() == QLatin1String("xcb")) {
        activateOnX11(window, token);
        return;
    }
    // Qt's Wayland shell hands this token with its next activation request
    // and then drops it; without one it asks the compositor for its own.
    if (usable && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", token.toLatin1());
    qCDebug(lcDesktop) << "activating" << window->objectName() << "token" << token;
    window->activateWindow();
}

} // namespace zentora::desktop
