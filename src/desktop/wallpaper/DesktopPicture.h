#pragma once

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/CacheFiles.h"

namespace zentora::wallpaper {

// The file handed to a desktop that draws the background itself from a path
// it keeps in its settings or its command line (GNOME, Cinnamon, MATE, XFCE,
// Plasma, sway).
//
// It is never the user's file: each desktop's own reader would make other
// pixels of some files (16-bit colour, odd masks, RLE with skipped pixels,
// broken data, a PNG named .bmp) than the preview shows. The desktop gets a
// PNG this program wrote from its own decoding, which every reader reads
// alike, and keeps its own centred or tiled drawing where that is the root
// window's.
//
// Such desktops cache pictures by path and redraw only when the stored path
// changes, so the file is one in the cache named by the picture's content:
// new content gets a new path. `again` is a second name for the same file,
// for when the desktop already holds `file` and might show something else
// (Cinnamon keeps a stale screen when the stored value does not change).
//
// Where the desktop's own drawing differs from the root window's (GNOME
// magnifies its tiles and puts an odd-sized picture half a pixel lower and
// further right), `drawScreen` asks for one
// screen-sized picture drawn by this program, which the desktop then shows
// at its own size; without an X screen to measure, a picture-sized PNG is
// handed over, and an X server that does not answer by
// `deadline` is a failure. `folder` is where the files go (empty:
// $XDG_CACHE_HOME/zentora).
struct [[nodiscard]] DesktopPicture {
    CacheFile file;
    CacheFile again;
    bool screenSized = false; // the placement is drawn into it
    QString folder;
    QString prefix;
    bool ok() const { return file.ok() && again.ok(); }
    QString reason() const { return file.ok() ? again.reason : file.reason; }
    // The older files are kept until the desktop has taken these: one it
    // refused may still show, and redraw, the picture it had.
    void removeOlder() const;
};

DesktopPicture desktopPicture(const Environment &env, const Request &request, const QString &prefix,
                              bool drawScreen, QDeadlineTimer deadline,
                              const QString &folder = QString());

} // namespace zentora::wallpaper
