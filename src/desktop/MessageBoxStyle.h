#pragma once

#include "desktop/Prompts.h"

#include <QList>
#include <QMessageBox>
#include <QString>

namespace zentora::desktop {

// One button of a message box and the answer it gives.
struct MessageBoxButton {
    MessageAnswer answer = MessageAnswer::Ok;
    QString text;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
};

// The look of a message box of a style.
struct MessageBoxLayout {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<MessageBoxButton> buttons; // left to right
    int defaultIndex = 0; // the button that Enter presses
    int escapeIndex = 0; // the button that Esc presses
};

// Stop and exclamation: their icon and OK, which Esc presses too. Question:
// its icon, OK and Cancel; Esc presses Cancel, Enter OK or, for the style
// that says so, Cancel.
[[nodiscard]] MessageBoxLayout messageBoxLayout(MessageStyle style);

} // namespace zentora::desktop
