#pragma once

// The X server as the window manager sees it, read over a connection of the
// test's own: properties, frames, stacking, and the client messages a pager
// or wmctrl sends.

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace zentora::test {

// A connection of the test's own, apart from Qt's.
class X final {
public:
    explicit X(const char *display = nullptr)
        : m_c(xcb_connect(display, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~X() { xcb_disconnect(m_c); }
    [[nodiscard]] xcb_window_t root() const { return m_root; }
    X(const X &) = delete;
    X &operator=(const X &) = delete;

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    QList<quint32> property(xcb_window_t w, const char *name)
    {
        QList<quint32> values;
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr);
        if (r && r->format == 32) {
            const auto *v = static_cast<const quint32 *>(xcb_get_property_value(r));
            for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
                values << v[i];
        }
        std::free(r);
        return values;
    }
    QString atomName(xcb_atom_t a)
    {
        xcb_get_atom_name_reply_t *r
            = xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, a), nullptr);
        const QString name = r
            ? QString::fromLatin1(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r))
            : QString();
        std::free(r);
        return name;
    }
    QStringList atomNames(xcb_window_t w, const char *name)
    {
        QStringList names;
        for (quint32 a : property(w, name))
            names << atomName(a);
        return names;
    }
    // The frame the window manager draws around `w`, on the screen.
    std::optional<QRect> frameOf(xcb_window_t w)
    {
        const QList<quint32> extents = property(w, "_NET_FRAME_EXTENTS");
        xcb_get_geometry_reply_t *g
            = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        xcb_translate_coordinates_reply_t *t = xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr);
        std::optional<QRect> frame;
        if (extents.size() == 4 && g && t)
            frame = QRect(t->dst_x - int(extents[0]), t->dst_y - int(extents[2]),
                          g->width + int(extents[0] + extents[1]),
                          g->height + int(extents[2] + extents[3]));
        std::free(g);
        std::free(t);
        return frame;
    }
    // As wmctrl -b add/remove,maximized_vert,maximized_horz does it.
    void maximise(xcb_window_t w, bool on)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom("_NET_WM_STATE");
        e.data.data32[0] = on ? 1 : 0;
        e.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
        e.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        e.data.data32[3] = 1;
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&e));
        xcb_flush(m_c);
    }

    // As a pager or wmctrl -e resizes a window (_NET_MOVERESIZE_WINDOW).
    void resize(xcb_window_t w, int width, int height)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom("_NET_MOVERESIZE_WINDOW");
        e.data.data32[0] = (1u << 10) | (1u << 11) | (2u << 12); // width, height; from a pager
        e.data.data32[3] = quint32(width);
        e.data.data32[4] = quint32(height);
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&e));
        xcb_flush(m_c);
    }
    // As a pager's minimise button does it (ICCCM's WM_CHANGE_STATE).
    void iconify(xcb_window_t w)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom("WM_CHANGE_STATE");
        e.data.data32[0] = 3; // IconicState
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&e));
        xcb_flush(m_c);
    }
    // Whether `w` is mapped and every window above it up to the root too:
    // what the user can see of it.
    bool viewable(xcb_window_t w)
    {
        xcb_get_window_attributes_reply_t *a
            = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
        const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return v;
    }
    // The managed windows bottom to top, as the manager stacks them.
    QList<quint32> stacking() { return property(m_root, "_NET_CLIENT_LIST_STACKING"); }
    // The part of the screen that panels leave free, on the current desktop.
    std::optional<QRect> workArea()
    {
        const QList<quint32> all = property(m_root, "_NET_WORKAREA");
        const QList<quint32> current = property(m_root, "_NET_CURRENT_DESKTOP");
        const int at = 4 * int(current.isEmpty() ? 0 : current.first());
        if (all.size() < at + 4)
            return std::nullopt;
        return QRect(int(all[at]), int(all[at + 1]), int(all[at + 2]), int(all[at + 3]));
    }
    xcb_window_t activeWindow()
    {
        const QList<quint32> a = property(m_root, "_NET_ACTIVE_WINDOW");
        return a.isEmpty() ? xcb_window_t(XCB_WINDOW_NONE) : xcb_window_t(a.first());
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root;
};

} // namespace zentora::test
