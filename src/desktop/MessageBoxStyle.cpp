#include "desktop/MessageBoxStyle.h"

#include "desktop/ButtonTexts.h"

namespace zentora::desktop {

MessageBoxLayout messageBoxLayout(MessageStyle style)
{
    const MessageBoxButton ok{MessageAnswer::Ok, QStringLiteral("OK"), QMessageBox::AcceptRole};
    const MessageBoxButton cancel{MessageAnswer::Cancel, kCancelText, QMessageBox::RejectRole};
    switch (style) {
    case MessageStyle::StopOk:
        return {QMessageBox::Critical, {ok}, 0, 0};
    case MessageStyle::QuestionOkCancel:
        return {QMessageBox::Question, {ok, cancel}, 0, 1};
    case MessageStyle::QuestionOkCancelDefaultCancel:
        return {QMessageBox::Question, {ok, cancel}, 1, 1};
    case MessageStyle::ExclamationOk:
        return {QMessageBox::Warning, {ok}, 0, 0};
    }
    return {QMessageBox::NoIcon, {ok}, 0, 0};
}

} // namespace zentora::desktop
