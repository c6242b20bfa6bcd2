#pragma once

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/Xcb.h"

#include <QString>

namespace zentora::wallpaper {

// Paints the X root window itself, for window managers that leave the
// background alone (i3, openbox, fluxbox ...). Uses a connection of its own,
// whose pixmap the server keeps after it closes, published through the
// _XROOTPMAP_ID / ESETROOT_PMAP_ID convention and in a property of its own;
// only a pixmap this program published is ever freed again. Never paints
// while a desktop window (caja's, xfdesktop's ...) covers the root: that is
// a failure naming its program. A server that does not answer by the
// request's deadline (stopped, frozen) is a failure naming the display.
//
// "No wallpaper" is a pixmap of the background colour published like any
// other: a compositor draws the pixmap that _XROOTPMAP_ID names, and grey
// when there is none.
class XRootBackend final : public Backend {
public:
    explicit XRootBackend(QString display)
        : m_display(std::move(display))
    {
    }
    Outcome probe() override;
    Outcome apply(const Request &request) override;
    bool keepsWallpaper() const override { return false; }

private:
    QString m_display;
    // The probe's connection, used by the apply that follows it.
    xcb::Display m_x;
};

} // namespace zentora::wallpaper
