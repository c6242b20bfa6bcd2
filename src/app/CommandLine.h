#pragma once

#include "desktop/wallpaper/Picture.h"
#include "store/Placement.h"

#include <QString>

#include <functional>
#include <optional>

namespace zentora::wallpaper {
class WallpaperSetter;
}

namespace zentora::app {

// What the placement dialog gave: a placement, nothing (cancelled), or why it
// could not be shown.
struct [[nodiscard]] PlacementAnswer {
    std::optional<store::Placement> placement;
    QString failure;
};

// What the command line shows a person. The windows behind it come up only
// when one of these is called.
class CommandLineUi {
public:
    virtual ~CommandLineUi() = default;
    // Whether there is a screen someone sees; otherwise messages go to the
    // standard error and nothing can be asked.
    virtual bool canShow() = 0;
    // A message box with the stop icon and OK (style 16).
    virtual void stop(const QString &text, const QString &caption) = 0;
    // The placement dialog for `path`, showing `title`.
    virtual PlacementAnswer askPlacement(const QString &path, const QString &title) = 0;
};

// What the command line needs from its surroundings.
struct CommandLineContext {
    CommandLineContext(CommandLineUi &u, wallpaper::WallpaperSetter &s)
        : ui(u)
        , setter(s)
    {
    }
    CommandLineUi &ui;
    wallpaper::WallpaperSetter &setter;
    QString settingsFile;
    QString workingDir; // for a relative path
    // Where a message goes when there is no screen (text, caption).
    std::function<void(const QString &, const QString &)> headlessMessage
        = [](const QString &, const QString &) {};
    // Why the wallpaper was not set, for the standard error.
    std::function<void(const QString &)> printReason = [](const QString &) {};
    // Reads pictures other than BMP: by default the pictures' module, loaded
    // only for such a file.
    wallpaper::OtherFormatReader readOther = &wallpaper::readOtherFormatLoaded;
};

// The command-line mode: sets the wallpaper named by `argument` in the
// placement the catalogue holds for it, asking when it holds none, and
// returns the exit code. Reads the settings file once and writes nothing.
[[nodiscard]] int runCommandLine(CommandLineContext &ctx, const QString &argument);

// The settings file the program uses, from the program's folder and the
// user's (portable beside the program, else the configuration folder).
[[nodiscard]] QString settingsFileOf(const QString &programDir, const QString &configHome,
                                     const QString &home);

// The folder of the running program.
[[nodiscard]] QString programDir();

// The standard error's line for a message that could not be shown.
[[nodiscard]] QByteArray headlessLine(const QString &text, const QString &caption);

} // namespace zentora::app
