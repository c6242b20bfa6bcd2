#include "desktop/Prompts.h"

#include "desktop/ButtonTexts.h"
#include "desktop/Colour.h"
#include "desktop/DialogFrame.h"
#include "desktop/FileColumns.h"
#include "desktop/FileDialogLook.h"
#include "desktop/FileFilter.h"
#include "desktop/FontDialog.h"
#include "desktop/MessageBoxStyle.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace zentora::desktop {

namespace {

// The window a message belongs over. The active one, else the dialog that
// waits, else the program's shown window: right after the main window is
// shown the desktop may not have activated it yet (GNOME, Plasma), and a
// box without a parent would open apart from it, not modal to it.
QWidget *messageParent()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() == Qt::Window && !w->parentWidget())
            return w;
    }
    return nullptr;
}

} // namespace

MessageAnswer QtPrompts::message(const QString &text, MessageStyle style, const QString &caption)
{
    const MessageBoxLayout layout = messageBoxLayout(style);

    QMessageBox box(messageParent());
    box.setIcon(layout.icon);
    box.setWindowTitle(caption);
    // Messages carry file names and titles typed by the user: never let
    // them be read as markup.
    box.setTextFormat(Qt::PlainText);
    keepDialogFrame(&box, DialogFrameKind::Fixed);
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    QList<QPushButton *> buttons;
    for (const MessageBoxButton &b : layout.buttons)
        buttons << box.addButton(b.text, b.role);
    box.setDefaultButton(buttons.value(layout.defaultIndex));
    box.setEscapeButton(buttons.value(layout.escapeIndex));

    QApplication::beep();
    box.exec();

    const qsizetype pressed = buttons.indexOf(box.clickedButton());
    // Closed some other way (window manager, application quitting): as Esc.
    return layout.buttons.at(pressed >= 0 ? pressed : layout.escapeIndex).answer;
}

namespace {

// The file dialog of the register command and of a new file for an entry.
QStringList chooseFiles(QWidget *owner, const QString &title, const QString &filterPairs,
                        const QString &folder, const QString &initialName,
                        QFileDialog::FileMode mode)
{
    const FileDialogFilters filters = buildFileDialogFilters(filterPairs, initialName);

    QFileDialog dialog(owner, title, folder);
    // Qt's own dialog, in the program's Japanese, not the desktop's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    useJapaneseColumns(&dialog);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    fitFileDialog(&dialog);
    // Show each filter by its own description; the globs behind it are ours.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!filters.nameFilters.isEmpty()) {
        dialog.setNameFilters(filters.nameFilters);
        dialog.selectNameFilter(filters.nameFilters.value(filters.selected));
    }
    // The name field starts with what the design's file buffer holds, a
    // pattern included ("*.BMP").
    if (!filters.nameField.isEmpty())
        dialog.selectFile(filters.nameField);
    nameCancelButtons(&dialog);
    keepDialogFrame(&dialog, DialogFrameKind::Closable);

    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList chosen = dialog.selectedFiles();
    chosen.removeAll(QString());
    return chosen;
}

} // namespace

std::optional<QString> QtPrompts::openFile(QWidget *owner, const QString &title,
                                           const QString &filterPairs, const QString &folder,
                                           const QString &initialName)
{
    const QStringList chosen
        = chooseFiles(owner, title, filterPairs, folder, initialName, QFileDialog::ExistingFile);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

QStringList QtPrompts::openFiles(QWidget *owner, const QString &title, const QString &filterPairs,
                                 const QString &folder, const QString &initialName)
{
    return chooseFiles(owner, title, filterPairs, folder, initialName, QFileDialog::ExistingFiles);
}

std::optional<QString> QtPrompts::chooseFolder(QWidget *owner, const QString &title,
                                               const QString &folder)
{
    QFileDialog dialog(owner, title, folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    useJapaneseColumns(&dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    fitFileDialog(&dialog);
    nameCancelButtons(&dialog);
    keepDialogFrame(&dialog, DialogFrameKind::Closable);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

std::optional<FontChoice> QtPrompts::chooseFont(QWidget *owner, const FontChoice &initial)
{
    FontDialog dialog(initial, owner);
    keepDialogFrame(&dialog, DialogFrameKind::Closable);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

std::optional<qint32> QtPrompts::chooseColour(QWidget *owner, qint32 initial)
{
    const QPalette palette = owner ? owner->palette() : QApplication::palette();
    QColorDialog dialog(colourFromWin(initial, palette), owner);
    dialog.setWindowTitle(QStringLiteral("色の設定"));
    nameCancelButtons(&dialog);
    keepDialogFrame(&dialog, DialogFrameKind::Closable);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return winFromColour(dialog.selectedColor());
}

} // namespace zentora::desktop
