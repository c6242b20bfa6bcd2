#pragma once

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/RootLayout.h"

#include <QString>

#include <map>
#include <vector>

namespace zentora::wallpaper {

// The desktop scripts plasmashell evaluates for the Plasma backend, and what
// their printed lines say. Plasma's print() ends no line: each line ends in
// an "\n" of its own, or the lines of several desktops run into one.

// `text` as a JavaScript (and JSON) string literal, quotes included. Only
// ASCII comes out: anything else is a \u escape, so no character of the file
// name can end the literal or the line.
QString javaScriptString(const QString &text);

// What the desktops are to show, as Plasma is told it: `placement` as
// Plasma draws it (Centred for a picture drawn to a monitor's size), with
// `url` on every desktop, or, where `byDesktop` is not empty, each desktop
// its own by its id; a desktop it does not name is left as it is.
struct PlasmaWallpaper {
    Placement placement = Placement::None;
    QString url;
    std::map<int, QString> byDesktop;
};

// The script that sets it; `colour` is the background ("#rrggbb").
QString plasmaScript(const PlasmaWallpaper &wallpaper, const QString &colour);

// A script that prints, for every desktop, one JSON array line:
// [id, plugin, Image, FillMode].
QString plasmaReadBackScript();

// Whether the printed lines of plasmaReadBackScript show `wallpaper` on
// every desktop; empty when they do, else what differs.
QString plasmaReadBackProblem(const QString &printed, const PlasmaWallpaper &wallpaper);

// One Plasma desktop (a containment) and the part of the screen it covers.
struct PlasmaDesktop {
    int id = 0;
    Rect area;
    bool operator==(const PlasmaDesktop &) const = default;
};

// A script that prints, for every desktop, one JSON array line:
// [id, x, y, width, height] of its monitor.
QString plasmaDesktopsScript();

// The desktops the printed lines of plasmaDesktopsScript name; a line that
// is not one, or an area no X screen could have, is left out.
std::vector<PlasmaDesktop> plasmaDesktops(const QString &printed);

} // namespace zentora::wallpaper
