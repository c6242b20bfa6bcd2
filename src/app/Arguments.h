#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zentora::app {

// What the program was asked for on its command line.
struct [[nodiscard]] Invocation {
    enum class Kind {
        Window, // no argument: the main window
        Picture, // a file to set as the wallpaper
        Restore,
        Help,
        Version,
        BadOption, // an option the program does not know
    };
    Kind kind = Kind::Window;
    QString argument; // the file, or the unknown option
};

// The first argument decides; what follows a file is ignored, as the rest
// of the command line always was. `--` makes the next argument a file name
// even when it starts with `-`.
[[nodiscard]] Invocation parseArguments(const QStringList &arguments);

// The usage text of --help, and of an unknown option on the standard error.
[[nodiscard]] QByteArray usageText();

} // namespace zentora::app
