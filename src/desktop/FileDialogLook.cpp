#include "desktop/FileDialogLook.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QListView>

#include <algorithm>

namespace zentora::desktop {

namespace {

// The places' names ("コンピュータ", the home folder) shown whole.
void widenSidebar(QFileDialog *dialog)
{
    auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
    if (!sidebar)
        return;
    const int needed = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth()
        + 2 * sidebar->spacing() + sidebar->fontMetrics().averageCharWidth();
    sidebar->setMinimumWidth(std::max(sidebar->minimumWidth(), needed));
}

void nameFolders(QFileDialog *dialog)
{
    if (auto *up = dialog->findChild<QAbstractButton *>(QStringLiteral("toParentButton")))
        up->setToolTip(QStringLiteral("親フォルダ"));
    if (dialog->fileMode() != QFileDialog::Directory)
        return;
    // Qt's "Directory:" has no access key; this one's is the file dialog's.
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("フォルダ名(&N):"));
    if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        types->setItemText(0, QStringLiteral("フォルダ"));
}

} // namespace

void fitFileDialog(QFileDialog *dialog)
{
    if (!dialog || !dialog->testOption(QFileDialog::DontUseNativeDialog))
        return;
    widenSidebar(dialog);
    nameFolders(dialog);
}

} // namespace zentora::desktop
