#include "desktop/wallpaper/Presence.h"

#include "desktop/wallpaper/RootLayout.h"
#include "desktop/wallpaper/Xcb.h"

#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace zentora::wallpaper {

namespace {

using xcb::Reply;

bool classMatches(xcb_connection_t *c, xcb_get_property_cookie_t cookie, const QString &wmClass)
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 8)
        return false;
    const auto *value = static_cast<const char *>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    // "instance\0Class\0"
    for (const QByteArray &part : QByteArray(value, length).split('\0')) {
        if (!part.isEmpty() && QString::fromLatin1(part).compare(wmClass, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::vector<Rect> screenAreas(xcb_connection_t *c, const xcb_screen_t *screen)
{
    std::vector<Rect> areas{{0, 0, screen->width_in_pixels, screen->height_in_pixels}};
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return areas;
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 5))
        return areas;
    Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr));
    if (!monitors)
        return areas;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it))
        areas.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
    return areas;
}

std::vector<xcb_window_t> childrenOf(xcb_connection_t *c, xcb_window_t window)
{
    std::vector<xcb_window_t> children;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return children;
    const xcb_window_t *list = xcb_query_tree_children(tree.get());
    children.assign(list, list + xcb_query_tree_children_length(tree.get()));
    return children;
}

} // namespace

namespace {

// A window that may be a desktop program's: a child of the root, or of a
// window manager's frame, with the offset of its parent.
struct Candidate {
    xcb_window_t window;
    int dx, dy;
};

std::vector<Candidate> clientCandidates(xcb_connection_t *c, xcb_window_t root)
{
    std::vector<Candidate> candidates;
    for (const xcb_window_t top : childrenOf(c, root)) {
        candidates.push_back({top, 0, 0});
        Reply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr));
        if (!g)
            continue;
        for (const xcb_window_t child : childrenOf(c, top))
            candidates.push_back({child, g->x + g->border_width, g->y + g->border_width});
    }
    return candidates;
}

// Where `w` is on the screen when it is shown; nullopt when it is not.
std::optional<Rect> shownRect(xcb_connection_t *c, const Candidate &w)
{
    const auto attributesCookie = xcb_get_window_attributes(c, w.window);
    const auto geometryCookie = xcb_get_geometry(c, w.window);
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !g)
        return std::nullopt;
    return Rect{w.dx + g->x, w.dy + g->y, g->width, g->height};
}

bool covers(const Rect &r, const Rect &area)
{
    return r.x <= area.x && r.y <= area.y && r.x + r.width >= area.x + area.width
        && r.y + r.height >= area.y + area.height;
}

xcb_atom_t existingAtom(xcb_connection_t *c, const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray propertyBytes(xcb_connection_t *c, xcb_window_t w, xcb_atom_t atom, xcb_atom_t type)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom, type, 0, 1024), nullptr));
    if (!reply || reply->type != type)
        return QByteArray();
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

bool hasDesktopType(xcb_connection_t *c, xcb_window_t w, xcb_atom_t typeAtom, xcb_atom_t desktop)
{
    const QByteArray types = propertyBytes(c, w, typeAtom, XCB_ATOM_ATOM);
    for (qsizetype i = 0; i + 4 <= types.size(); i += 4) {
        xcb_atom_t type;
        std::memcpy(&type, types.constData() + i, 4);
        if (type == desktop)
            return true;
    }
    return false;
}

// The window's program: the process named by _NET_WM_PID when it runs on
// this machine, else the class of its WM_CLASS.
QString programOf(xcb_connection_t *c, xcb_window_t w)
{
    const QByteArray pid = propertyBytes(c, w, existingAtom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
    char host[256] = {};
    const QByteArray machine = propertyBytes(c, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING);
    if (pid.size() == 4 && ::gethostname(host, sizeof host - 1) == 0
        && machine == QByteArray(host)) {
        quint32 id;
        std::memcpy(&id, pid.constData(), 4);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(id));
        if (comm.open(QIODevice::ReadOnly))
            if (const QByteArray name = comm.readAll().trimmed(); !name.isEmpty())
                return QString::fromLocal8Bit(name);
    }
    const QList<QByteArray> wmClass
        = propertyBytes(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    if (wmClass.size() > 1 && !wmClass.at(1).isEmpty())
        return QString::fromLatin1(wmClass.at(1));
    return QStringLiteral("a program");
}

} // namespace

Outcome desktopWindowOn(const QString &display, const QString &wmClass, QDeadlineTimer deadline)
{
    const xcb::Display x = xcb::connectTo(display, deadline);
    if (!x)
        return x.timedOut() ? Outcome::refused(x.failure()) : Outcome::absent(x.failure());
    xcb_connection_t *c = x.connection();
    const std::vector<Rect> areas = screenAreas(c, x.screen());
    for (const Candidate &w : clientCandidates(c, x.screen()->root)) {
        const auto classCookie
            = xcb_get_property(c, 0, w.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
        const bool named = classMatches(c, classCookie, wmClass);
        const std::optional<Rect> rect = named ? shownRect(c, w) : std::nullopt;
        if (rect && std::find(areas.begin(), areas.end(), *rect) != areas.end())
            return Outcome::done();
    }
    if (x.timedOut())
        return Outcome::refused(x.failure());
    return Outcome::absent(wmClass + QStringLiteral("'s desktop window is not shown on ")
                           + display);
}

std::optional<DesktopWindow> coveringDesktopWindow(xcb_connection_t *c, const xcb_screen_t *screen)
{
    // Atoms nobody interned yet are on no window.
    const xcb_atom_t typeAtom = existingAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktop = existingAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
    if (typeAtom == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE)
        return std::nullopt;
    const std::vector<Rect> areas = screenAreas(c, screen);
    for (const Candidate &w : clientCandidates(c, screen->root)) {
        if (!hasDesktopType(c, w.window, typeAtom, desktop))
            continue;
        const std::optional<Rect> rect = shownRect(c, w);
        if (rect && std::any_of(areas.begin(), areas.end(), [&](const Rect &area) {
                return covers(*rect, area);
            }))
            return DesktopWindow{w.window, programOf(c, w.window)};
    }
    return std::nullopt;
}

bool unixSocketAnswers(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    if (name.isEmpty() || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok
        = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace zentora::wallpaper
