#pragma once

#include <QString>

#include <cstdint>

class QWidget;

namespace zentora::desktop {

// The token a launcher gives the program it starts, so that the desktop
// lets that program's window come to the front: Wayland's
// XDG_ACTIVATION_TOKEN, else X11's DESKTOP_STARTUP_ID. Empty for none.
[[nodiscard]] QString launchToken(const QString &xdgActivationToken,
                                  const QString &desktopStartupId);

// Whether `token` may travel between copies and into an X property or a
// Wayland request: printable ASCII without blanks, and not overlong.
[[nodiscard]] bool isUsableToken(const QString &token);

// The time of the user's action an X11 startup id carries ("…_TIME1234");
// 0 when it carries none.
[[nodiscard]] std::uint32_t startupTime(const QString &startupId);

// Whether a launch token is good for one activation only, as Wayland's is
// (the compositor forgets it once used): then it goes to the one window
// that is to have the keys.
[[nodiscard]] bool tokenIsSingleUse();

// Shows `window` again, restored from minimised and raised, without asking
// the desktop for the keyboard.
void showRestored(QWidget *window);

// Brings `window` to the front for the launch that `token` stands for: on
// X11 the startup id goes on the window and the window manager is asked to
// activate it at the launch's time; on Wayland the token goes with the
// activation request. Without a token, as the toolkit does.
void bringToFront(QWidget *window, const QString &token);

} // namespace zentora::desktop
