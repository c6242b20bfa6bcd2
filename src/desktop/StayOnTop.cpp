#include "desktop/StayOnTop.h"

#include <QWidget>
#include <QWindow>

namespace zentora::desktop {

void setStaysOnTop(QWidget *window, bool onTop)
{
    if (!window || !window->isWindow())
        return;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;

    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    QWindow *handle = window->windowHandle();
    if (!handle) {
        window->setWindowFlags(flags);
        return;
    }
    // The window as it is, told of the new stacking: the widget's own
    // setWindowFlags() would unmap it and map it again, and some managers
    // (openbox) then leave it unmanaged, without a frame, or never see the
    // new state.
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
}

} // namespace zentora::desktop
