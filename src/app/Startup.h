#pragma once

#include "store/Paths.h"

#include <QString>

#include <functional>
#include <memory>

namespace zentora::desktop {
class Prompts;
}
namespace zentora::ui {
class MainWindow;
}
namespace zentora::wallpaper {
class WallpaperSetter;
}

namespace zentora::app {

class SingleInstance;
struct WindowsOrReason;

// What the start needs from its surroundings; tests fill it with recording
// prompts and setter and with temporary folders.
struct StartupContext {
    StartupContext(desktop::Prompts &p, wallpaper::WallpaperSetter &s)
        : prompts(p)
        , setter(s)
    {
    }

    desktop::Prompts &prompts;
    wallpaper::WallpaperSetter &setter;
    QString programDir; // the folder of the executable
    QString configHome; // $XDG_CONFIG_HOME, may be empty
    QString home;
    QString workingDir; // for relative paths on the command line
    // The wallpaper setter's state file, whose wallpaper the list marks;
    // empty: no mark.
    QString lastWallpaperFile;
    // What the launcher gave this start to come to the front with, handed
    // to a running copy (desktop/Activation.h); may be empty.
    QString activationToken;
    // Null: no hand-over (tests that need no second process).
    SingleInstance *instance = nullptr;
    // Whether a message box would be seen (someoneSees()); false when
    // there is no screen to show it on.
    std::function<bool()> ensureGui = [] { return true; };
    // Where a message goes when there is no screen (text, caption).
    std::function<void(const QString &, const QString &)> headlessMessage
        = [](const QString &, const QString &) {};
};

// The settings file and the help file: a settings file beside the program
// makes a portable install; else the user's configuration folder. The help
// file beside the program, else in the installed data folder, found from the
// program's folder (bin/../share/zentora) or the desktop's data folders.
[[nodiscard]] store::Locations locateFiles(const StartupContext &ctx);

// The main window's load step; null when another copy was brought to the
// front instead, which ends this one.
[[nodiscard]] std::unique_ptr<ui::MainWindow> runLoadStep(StartupContext &ctx);

// The main window's program, from argc/argv: what the program does when it
// has a window to show.
int runWindow(int argc, char *argv[]);

// The command line's windows (CommandLineWindows) as the windows' module
// shows them, bringing the GUI application up with them; none, with the
// reason, when it cannot come up.
[[nodiscard]] WindowsOrReason makeCommandLineWindows(int &argc, char **argv);

} // namespace zentora::app
