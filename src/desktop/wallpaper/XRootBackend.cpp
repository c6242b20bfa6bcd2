#include "desktop/wallpaper/XRootBackend.h"

#include "desktop/wallpaper/Presence.h"
#include "desktop/wallpaper/RootPixmap.h"
#include "desktop/wallpaper/Xcb.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace zentora::wallpaper {

namespace {

using xcb::Reply;

// The root's properties: the two of the convention that name the wallpaper's
// pixmap, and this program's own, naming the pixmap it made and published.
struct RootAtoms {
    xcb_atom_t root = XCB_ATOM_NONE; // _XROOTPMAP_ID
    xcb_atom_t eset = XCB_ATOM_NONE; // ESETROOT_PMAP_ID
    xcb_atom_t own = XCB_ATOM_NONE; // _ZENTORA_ROOTPMAP_ID
    explicit operator bool() const { return root && eset && own; }
};

xcb_intern_atom_cookie_t askAtom(xcb_connection_t *c, const char *name)
{
    return xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
}

xcb_atom_t internAtom(xcb_connection_t *c, xcb_intern_atom_cookie_t cookie)
{
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

RootAtoms internRootAtoms(xcb_connection_t *c)
{
    const auto root = askAtom(c, "_XROOTPMAP_ID");
    const auto eset = askAtom(c, "ESETROOT_PMAP_ID");
    const auto own = askAtom(c, "_ZENTORA_ROOTPMAP_ID");
    return {internAtom(c, root), internAtom(c, eset), internAtom(c, own)};
}

xcb_get_property_cookie_t propertyCookie(xcb_connection_t *c, xcb_window_t root, xcb_atom_t atom)
{
    return xcb_get_property(c, 0, root, atom, XCB_ATOM_PIXMAP, 0, 1);
}

xcb_pixmap_t pixmapProperty(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->type != XCB_ATOM_PIXMAP || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != 4)
        return XCB_NONE;
    xcb_pixmap_t id;
    std::memcpy(&id, xcb_get_property_value(reply.get()), 4);
    return id;
}

// What the three properties name, asked for now and read later.
struct PublishedCookies {
    xcb_get_property_cookie_t root, eset, own;
};
struct Published {
    xcb_pixmap_t root = XCB_NONE, eset = XCB_NONE, own = XCB_NONE;
};

PublishedCookies askPublished(xcb_connection_t *c, xcb_window_t root, const RootAtoms &atoms)
{
    return {propertyCookie(c, root, atoms.root), propertyCookie(c, root, atoms.eset),
            propertyCookie(c, root, atoms.own)};
}

Published readPublished(xcb_connection_t *c, const PublishedCookies &cookies)
{
    return {pixmapProperty(c, cookies.root), pixmapProperty(c, cookies.eset),
            pixmapProperty(c, cookies.own)};
}

// Waits until the server has handled everything sent so far. False when any
// request failed, apart from KillClient on a stale id, which is expected.
bool roundTrip(xcb_connection_t *c)
{
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    bool ok = reply && !xcb_connection_has_error(c);
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        if (event->response_type == 0) {
            const auto *error = reinterpret_cast<xcb_generic_error_t *>(event);
            if (error->major_code != XCB_KILL_CLIENT)
                ok = false;
        }
        std::free(event);
    }
    return ok;
}

// Frees the previous wallpaper only when it is this program's own, still
// published as it left it: another program's pixmap (a desktop such as caja
// draws from the one it published) is never freed, as that would end its
// owner's connection or leave it drawing from nothing.
void freePreviousOwnPixmap(xcb_connection_t *c, const Published &old)
{
    if (old.own != XCB_NONE && old.root == old.own && old.eset == old.own)
        xcb_kill_client(c, old.own);
}

// Names `pixmap` as the wallpaper and makes it the root's background, kept
// by the server after this connection closes.
void publish(xcb_connection_t *c, xcb_window_t root, const RootAtoms &atoms, xcb_pixmap_t pixmap)
{
    for (const xcb_atom_t atom : {atoms.root, atoms.eset, atoms.own})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &pixmap);
    // Keep the pixmap (our only remaining resource) after we disconnect.
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
}

// Read back, in one round trip: the properties name the new pixmap, which
// holds the picture.
Outcome readBack(xcb_connection_t *c, xcb_window_t root, const RootAtoms &atoms,
                 const DrawnPixmap &drawn)
{
    const PublishedCookies cookies = askPublished(c, root, atoms);
    const auto rowCookie = askCheckedRow(c, drawn);
    if (!roundTrip(c)) {
        std::free(xcb_get_image_reply(c, rowCookie, nullptr));
        return Outcome::refused(
            QStringLiteral("the X server refused the root window's new background"));
    }
    const Published now = readPublished(c, cookies);
    const bool rowOk = rowMatches(c, rowCookie, drawn);
    if (now.root != drawn.pixmap || now.eset != drawn.pixmap)
        return Outcome::refused(
            QStringLiteral("the root window's properties do not name the new pixmap"));
    if (!rowOk)
        return Outcome::refused(QStringLiteral("the root pixmap does not hold the picture"));
    return Outcome::done();
}

// Draws the request into a pixmap of its own, publishes it and reads it back.
Outcome paint(xcb_connection_t *c, const xcb_screen_t *screen, const Request &request)
{
    const xcb_window_t root = screen->root;
    if (request.placement != Placement::None && (!request.picture || request.picture->isNull()))
        return Outcome::refused(QStringLiteral("no picture to paint"));
    if (!rootTakesPicturePixels(c, screen))
        return Outcome::refused(QStringLiteral("the root window's pixel format is not 24-bit RGB"));

    // Asked for now and answered along with the atoms.
    xcb_prefetch_maximum_request_length(c);
    const RootAtoms atoms = internRootAtoms(c);
    if (!atoms)
        return Outcome::refused(QStringLiteral("the X server gave no atoms for the root pixmap"));
    const DrawnPixmap drawn = drawRootPixmap(c, screen, request);
    // The previous pixmap is asked for along with the round trip that tells
    // whether the drawing went through.
    const PublishedCookies oldCookies = askPublished(c, root, atoms);
    if (!roundTrip(c)) {
        xcb_free_pixmap(c, drawn.pixmap);
        return Outcome::refused(
            QStringLiteral("the X server refused to draw the wallpaper's pixmap"));
    }
    freePreviousOwnPixmap(c, readPublished(c, oldCookies));
    publish(c, root, atoms, drawn.pixmap);
    return readBack(c, root, atoms, drawn);
}

} // namespace

Outcome XRootBackend::probe()
{
    m_x = xcb::connectTo(m_display, deadline());
    if (!m_x)
        return m_x.timedOut() ? Outcome::refused(m_x.failure()) : Outcome::absent(m_x.failure());
    // A desktop program's window over the root: what is painted there would
    // not be seen, and the desktop's own picture is its owner's to change.
    const std::optional<DesktopWindow> cover
        = coveringDesktopWindow(m_x.connection(), m_x.screen());
    // A server that stopped answering on the way cannot tell.
    if (m_x.timedOut())
        return Outcome::refused(m_x.failure());
    if (cover)
        return Outcome::refused(
            QStringLiteral("the desktop window of %1 (0x%2) covers the root window, so a "
                           "wallpaper painted there would not be seen")
                .arg(cover->program)
                .arg(cover->window, 0, 16));
    return Outcome::done();
}

Outcome XRootBackend::apply(const Request &request)
{
    // The server keeps this connection's pixmap after it closes: a connection
    // of its own, which is the probe's when there was one.
    const xcb::Display x = m_x ? std::move(m_x) : xcb::connectTo(m_display, deadline());
    m_x = {};
    if (!x)
        return x.timedOut() ? Outcome::refused(x.failure()) : Outcome::absent(x.failure());
    const Outcome outcome = paint(x.connection(), x.screen(), request);
    // Whatever the calls made of a server that stopped answering, that is
    // the reason.
    return x.timedOut() ? Outcome::refused(x.failure()) : outcome;
}

} // namespace zentora::wallpaper
