#pragma once

// The wallpaper drawn into a pixmap of the root window's size, for the root
// painter (XRootBackend), and the row of it that is read back.

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/RootLayout.h"

#include <xcb/xcb.h>

#include <vector>

namespace zentora::wallpaper {

// True when the root's pixels are 32-bit words laid out as 0x..RRGGBB in the
// byte order of this machine, which is what Picture gives.
bool rootTakesPicturePixels(xcb_connection_t *c, const xcb_screen_t *screen);

// A pixmap with the request drawn on the background colour (the requests
// sent, not yet answered), and one row of it as it must read back.
struct DrawnPixmap {
    xcb_pixmap_t pixmap = XCB_NONE;
    int checkX = 0;
    int checkY = 0;
    std::vector<quint32> expected; // 0xRRGGBB
};
DrawnPixmap drawRootPixmap(xcb_connection_t *c, const xcb_screen_t *screen, const Request &request);

// The RandR monitors; empty without RandR 1.5.
std::vector<Rect> monitorsOf(xcb_connection_t *c, xcb_window_t root);

// Asks for the row of `drawn` that is checked; rowMatches() takes the answer.
xcb_get_image_cookie_t askCheckedRow(xcb_connection_t *c, const DrawnPixmap &drawn);
bool rowMatches(xcb_connection_t *c, xcb_get_image_cookie_t cookie, const DrawnPixmap &drawn);

} // namespace zentora::wallpaper
