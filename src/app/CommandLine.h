#pragma once

#include "app/Modules.h"
#include "desktop/wallpaper/Picture.h"
#include "store/Placement.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <cstdio>
#include <functional>
#include <optional>

namespace zentora::wallpaper {
class WallpaperSetter;
struct Environment;
} // namespace zentora::wallpaper

namespace zentora::app {

// What the placement dialog gave: a placement, nothing (cancelled), or why it
// could not be shown.
struct [[nodiscard]] PlacementAnswer {
    std::optional<store::Placement> placement;
    QString failure;
};

// The windows the command line shows a person: a message box and the
// placement dialog. Only asked for when someone sees the screen.
class CommandLineUi {
public:
    virtual ~CommandLineUi() = default;
    // A message box with the stop icon and OK (style 16).
    virtual void stop(const QString &text, const QString &caption) = 0;
    // The placement dialog for `path`, showing `title`.
    virtual PlacementAnswer askPlacement(const QString &path, const QString &title) = 0;
};

// The windows as the program has them: brought up on first use, or why they
// cannot be.
struct [[nodiscard]] WindowsOrReason {
    CommandLineUi *windows = nullptr;
    QString reason;
};

// What the command line needs from its surroundings.
struct CommandLineContext {
    explicit CommandLineContext(wallpaper::WallpaperSetter &s)
        : setter(s)
    {
    }
    wallpaper::WallpaperSetter &setter;
    QString settingsFile;
    QString workingDir; // for a relative path
    // Whether a window would be seen by someone (someoneSees()); otherwise
    // messages go to the standard error alone and nothing can be asked.
    // Asked only when something is to be shown.
    std::function<bool()> screenSeen = [] { return false; };
    // The windows, asked for only when the screen is seen.
    std::function<WindowsOrReason()> windows = [] { return WindowsOrReason{}; };
    // The standard error: every message and every reason also goes there.
    std::function<void(const QByteArray &)> printError
        = [](const QByteArray &line) { std::fputs(line.constData(), stderr); };
    // Reads pictures other than BMP: the pictures' module, loaded only for
    // such a file.
    wallpaper::OtherFormatReader readOther = &readOtherFormatLoaded;
};

// The command-line mode: sets the wallpaper named by `argument` in the
// placement the catalogue holds for it, asking when it holds none, and
// returns the exit code. Reads the settings file once and writes nothing.
[[nodiscard]] int runCommandLine(CommandLineContext &ctx, const QString &argument);

// Whether a window of this session would be seen by someone. A message box
// nobody sees (no screen, or the offscreen platform) would wait forever for
// a click.
// An X server that does not answer by `deadline` counts as unseen.
[[nodiscard]] bool someoneSees(const wallpaper::Environment &env,
                               QDeadlineTimer deadline = QDeadlineTimer(5000));

// The settings file the program uses, from the program's folder and the
// user's (portable beside the program, else the configuration folder).
[[nodiscard]] QString settingsFileOf(const QString &programDir, const QString &configHome,
                                     const QString &home);

// The folder of the running program.
[[nodiscard]] QString programDir();

// The standard error's line for a message: "zentora: caption: text".
[[nodiscard]] QByteArray messageLine(const QString &text, const QString &caption);
// The standard error's line for a reason: "zentora: reason"; none when empty.
[[nodiscard]] QByteArray reasonLine(const QString &reason);

} // namespace zentora::app
