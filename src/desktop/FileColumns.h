#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

namespace zentora::desktop {

// The file dialog's columns in the program's Japanese whatever the
// environment's language: the dates as Japanese dates, the sizes in
// バイト and KB as Windows writes them (not KiB), "フォルダ" for a folder, as the program and Qt's translation
// call it elsewhere, and each file's type under its Japanese name (Qt would
// take them from the environment, and has no translation of "Folder").
class FileColumns final : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override;
};

// Puts the Japanese columns under `dialog` (a Qt file dialog, not the
// desktop's own), each as wide as what it shows, at any scale.
void useJapaneseColumns(QFileDialog *dialog);

} // namespace zentora::desktop
