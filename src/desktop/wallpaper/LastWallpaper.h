#pragma once

#include "store/Placement.h"

#include <QString>

#include <optional>

namespace zentora::wallpaper {

struct Environment;

// The wallpaper this program set last, for `zentora --restore` and for
// marking it in the list. Kept apart from ZENTORA.INI, which is the user's
// catalogue.
struct LastWallpaper {
    QString path; // empty: no wallpaper
    store::Placement placement = store::Placement::Centred; // Centred or Tiled
    bool operator==(const LastWallpaper &) const = default;
};

// $XDG_STATE_HOME/zentora/last-wallpaper (~/.local/state/… by default).
QString lastWallpaperFile(const Environment &env);

// nullopt when the file is missing, not a regular file of at most 64 KiB, or
// not one this program wrote. Never waits on what is in its place.
std::optional<LastWallpaper> readLastWallpaper(const QString &file);
std::optional<LastWallpaper> readLastWallpaper(); // of this process's session

// Replaces the file in one step; false when it could not be written, and
// when something other than a regular file is in its place (left alone).
[[nodiscard]] bool writeLastWallpaper(const QString &file, const LastWallpaper &last);

} // namespace zentora::wallpaper
