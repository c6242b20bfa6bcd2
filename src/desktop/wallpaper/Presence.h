#pragma once

#include "desktop/wallpaper/Backend.h"

#include <QString>

#include <xcb/xcb.h>

#include <optional>

typedef struct _GDBusConnection GDBusConnection;

namespace zentora::wallpaper {

// Whether a program owns `name` on `bus`: Done when it does, Absent with the
// reason when not, Refused when the bus does not answer within `timeoutMs`.
Outcome busNameOwned(GDBusConnection *bus, const char *name, int timeoutMs = kDBusTimeoutMs);
// The same on the snapshot's session bus, connecting included.
Outcome busNameOwned(const Environment &env, const char *name, int timeoutMs = kDBusTimeoutMs);

// Whether a desktop program's desktop window is shown on `display`: a mapped
// window, a child of the root or of a window manager's frame, whose WM_CLASS
// instance or class is `wmClass` (without case) and which covers a whole
// monitor or the whole screen. A file manager's ordinary window does not.
// Done when it is, Absent when not, Refused when the X server does not
// answer by `deadline`.
Outcome desktopWindowOn(const QString &display, const QString &wmClass, QDeadlineTimer deadline);

// A desktop program's window (_NET_WM_WINDOW_TYPE_DESKTOP) that is shown and
// covers a whole monitor or the whole screen, and the program it belongs to
// (its process name, else its WM_CLASS class).
struct DesktopWindow {
    quint32 window = 0;
    QString program;
};
std::optional<DesktopWindow> coveringDesktopWindow(xcb_connection_t *c, const xcb_screen_t *screen);

// Whether a program accepts connections on the Unix socket at `path` (sway's
// IPC, a Wayland compositor's display).
bool unixSocketAnswers(const QString &path);

} // namespace zentora::wallpaper
