#include "app/CommandLineWindows.h"

#include "desktop/Prompts.h"
#include "ui/PlacementDialog.h"

#include <QGuiApplication>

namespace zentora::app {

namespace {

// Messages and dialogs always come up with the default pointer.
void defaultPointer()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
}

} // namespace

CommandLineWindows::CommandLineWindows(desktop::Prompts &prompts, std::shared_ptr<void> keep)
    : m_keep(std::move(keep))
    , m_prompts(prompts)
{
}

void CommandLineWindows::stop(const QString &text, const QString &caption)
{
    defaultPointer();
    m_prompts.message(text, desktop::MessageStyle::StopOk, caption);
}

PlacementAnswer CommandLineWindows::askPlacement(const QString &path, const QString &title)
{
    defaultPointer();
    ui::PlacementDialog dialog(path, title);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {dialog.placement(), QString()};
}

} // namespace zentora::app
