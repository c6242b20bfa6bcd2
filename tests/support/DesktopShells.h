#pragma once

// The big desktops' own shells, brought up for real in a DesktopSession:
// GNOME Shell on X11, Cinnamon's whole session (its csd-background paints the
// root window) and Plasma (kwin_x11, then plasmashell). Each runs as an
// unprivileged user with a stand-in system bus, and is ready when its desktop
// shows a solid colour it was given: then its background is drawn and the
// shell's start-up (GNOME's overview) is over.

#include "DesktopSession.h"

#include <QRect>
#include <QString>

namespace test {

enum class Shell { Gnome, Cinnamon, Plasma };

// The session a shell needs: `user` runs everything, a stand-in system bus,
// services the test can take away from the session bus.
DesktopSession::Options shellSessionOptions(const SessionUser &user, QSize screen);

struct ShellStart {
    QString error; // empty when the shell is up
    QRect canvas; // the part of the screen that shows the wallpaper (panels cropped)
    // The same part of each monitor: with monitors of different sizes, what
    // no monitor shows is left out.
    QList<QRect> canvases;
    qint64 readyMs = 0; // from the start to the first solid desktop
};

// Starts `shell` in `session`, waiting up to a minute for it.
ShellStart startShell(DesktopSession &session, Shell shell);

// Runs a desktop script in the session's plasmashell; empty on success,
// else its error.
QString plasmaScript(const DesktopSession &session, const QString &script,
                     QString *printed = nullptr);

// Whether the part `canvas` of the screen is `expected`'s same part.
bool screenShows(const DesktopSession &session, const QRect &canvas, const QImage &expected);
// Whether each of `canvases` is `expected`'s same part.
bool screenShows(const DesktopSession &session, const QList<QRect> &canvases,
                 const QImage &expected);

// The root window's _XROOTPMAP_ID, 0 when it has none: what a setter
// painting the root behind the desktop would change.
quint32 rootPixmap(const QString &display);

} // namespace test
