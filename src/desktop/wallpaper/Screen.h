#pragma once

#include "desktop/wallpaper/Environment.h"

#include <QDeadlineTimer>
#include <QString>

namespace zentora::wallpaper {

// Where a window or a message box of this session would go.
enum class Screen {
    Visible, // an X server answers on DISPLAY, or a Wayland compositor on its socket
    Offscreen, // QT_QPA_PLATFORM offscreen or minimal: drawn, but seen by nobody
    Unreachable, // none: Qt would abort on creating its application
};

// Asked before the GUI application is created: an unreachable DISPLAY makes
// Qt abort the program, and a message box on the offscreen platform waits
// forever for a click nobody can give.
// An X server that does not answer by `deadline` is unreachable.
Screen screenOf(const Environment &env, QDeadlineTimer deadline = QDeadlineTimer(5000));

} // namespace zentora::wallpaper
