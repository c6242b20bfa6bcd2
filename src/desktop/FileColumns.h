#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

namespace zentora::desktop {

// The file dialog's columns in the program's Japanese whatever the
// environment's language: the dates as Japanese dates, "フォルダー" for a
// folder and each file's type under its Japanese name (Qt would take both
// from the environment, and has no translation of "Folder").
class FileColumns final : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override;
};

// Puts the Japanese columns under `dialog` (a Qt file dialog, not the
// desktop's own), each as wide as what it shows, at any scale.
void useJapaneseColumns(QFileDialog *dialog);

// The program's locale: Japanese, whatever LANG says, so that what Qt words
// by the locale (the file types' names among others) is Japanese too.
void useJapaneseLocale();

} // namespace zentora::desktop
