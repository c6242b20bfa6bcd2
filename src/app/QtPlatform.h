#pragma once

#include <QString>
#include <QStringList>

namespace zentora::wallpaper {
struct Environment;
}

namespace zentora::app {

// Which of Qt's window-system plugins the program starts with. The program
// centres its windows and puts each dialog over its parent itself, which a
// native Wayland client cannot: GNOME's and Plasma's Wayland sessions get
// X11 (their Xwayland) where it answers, and Wayland only without it. A
// Wayland session without Qt's Wayland plugin would make Qt end the program
// with an English message; with X11 beside it the program uses that instead,
// and without it says in Japanese what is missing.
struct PlatformChoice {
    QString platform; // for QT_QPA_PLATFORM; empty: as Qt chooses
    QString problem; // why no window can be shown; empty when one can
};

// What the choice depends on.
struct PlatformSession {
    QString requested; // QT_QPA_PLATFORM: what the user asked for, kept
    bool wayland = false; // Qt tries Wayland first when nothing is asked
    bool placesWindows = false; // GNOME or Plasma: their Wayland side ignores
        // where the program puts its windows
    bool waylandPlugin = false;
    bool xDisplayAnswers = false;
};

[[nodiscard]] PlatformChoice choosePlatform(const PlatformSession &session);

// The choice for the session `env` describes (`sessionType` is
// XDG_SESSION_TYPE), with `pluginFolders` as the folders Qt would look in.
[[nodiscard]] PlatformChoice platformForSession(const wallpaper::Environment &env,
                                                const QString &sessionType,
                                                const QStringList &pluginFolders);

// Whether one of `folders` (Qt's plugin folders) holds a Wayland platform plugin.
[[nodiscard]] bool hasWaylandPlugin(const QStringList &folders);
// The folders Qt looks in: QT_QPA_PLATFORM_PLUGIN_PATH, QT_PLUGIN_PATH's
// platforms folders, and its own.
[[nodiscard]] QStringList platformPluginFolders();

} // namespace zentora::app
