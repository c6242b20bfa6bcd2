#pragma once

class QWidget;

namespace zentora::desktop {

// Keeps a top-level window above the others, or returns it to normal
// stacking. A shown window stays shown, where and as large as it was: the
// window manager is asked to change its state, the window is not made anew.
void setStaysOnTop(QWidget *window, bool onTop);

} // namespace zentora::desktop
