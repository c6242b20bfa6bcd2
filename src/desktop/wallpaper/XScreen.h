#pragma once

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/RootLayout.h"

#include <QDeadlineTimer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace zentora::wallpaper {

// Whether an X server answers on `display` (the DISPLAY value; empty: none)
// by `deadline`.
bool xDisplayAnswers(const QString &display,
                     QDeadlineTimer deadline = QDeadlineTimer(kRequestTimeLimitMs));

// What the X server on one display says of its screen, asked in one go.
struct [[nodiscard]] XScreen {
    QSize size;
    std::vector<Rect> monitors; // RandR 1.5's; empty without
    QStringList outputs; // the connected outputs that show something, e.g. "HDMI-1"
    QString failure; // why it said nothing, naming the display; empty when it answered
    bool timedOut = false; // a server there that did not answer in time
    bool ok() const { return failure.isEmpty(); }
};
XScreen askXScreen(const QString &display, QDeadlineTimer deadline);

} // namespace zentora::wallpaper
