#include "desktop/FileColumns.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QTreeView>

namespace zentora::desktop {

namespace {

// The columns of Qt's file system model.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

const QLocale &japanese()
{
    static const QLocale locale(QLocale::Japanese, QLocale::Japan);
    return locale;
}

} // namespace

QVariant FileColumns::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || index.column() < kSizeColumn
        || index.column() > kDateColumn)
        return QIdentityProxyModel::data(index, role);
    const QFileInfo info = files->fileInfo(mapToSource(index));
    if (index.column() == kSizeColumn)
        return info.isDir() ? QIdentityProxyModel::data(index, role)
                            : QVariant(japanese().formattedDataSize(
                                info.size(), 1, QLocale::DataSizeTraditionalFormat));
    if (index.column() == kDateColumn)
        return japanese().toString(info.lastModified(), QLocale::ShortFormat);
    if (info.isDir())
        return QStringLiteral("フォルダ");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.comment() : QStringLiteral("ファイル");
}

void useJapaneseColumns(QFileDialog *dialog)
{
    if (!dialog || !dialog->testOption(QFileDialog::DontUseNativeDialog))
        return;
    dialog->setProxyModel(new FileColumns(dialog));
    if (auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        // The name takes what is left; the others show all they hold.
        QHeaderView *header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

} // namespace zentora::desktop
