#pragma once

#include "desktop/wallpaper/LastWallpaper.h"
#include "ui/FileChecks.h"

#include <QObject>
#include <QString>

#include <optional>

class QAbstractScrollArea;
class QWidget;

namespace zentora::ui {

class TitleListModel;

// Keeps the title list's marks true: the entries whose files are missing
// and the wallpaper the program set last. Files are moved in other
// programs, so they are checked again whenever the window comes back to the
// front, and after every change of the catalogue (which may bring a new
// file). The first check waits for the list's first paint. The wallpaper
// set last comes from the wallpaper setter's state file, read again with
// each return too, since the command line may have set one meanwhile.
class EntryMarks final : public QObject {
    Q_OBJECT
public:
    EntryMarks(const store::Catalogue &catalogue, TitleListModel *model, QWidget *window,
               QAbstractScrollArea *list);

    // Where the setter keeps the wallpaper set last; empty: no mark.
    void followStateFile(const QString &file);
    // A wallpaper this window set: an entry's path, empty for "(壁紙なし)".
    void wallpaperSet(const QString &path);
    // Setting an entry's wallpaper failed.
    void setFailed();
    [[nodiscard]] MissingFilesCheck *check() const { return m_check; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readStateFile();

    TitleListModel *m_model;
    QWidget *m_window;
    QWidget *m_viewport;
    MissingFilesCheck *m_check;
    QString m_stateFile;
    std::optional<wallpaper::LastWallpaper> m_lastRead;
    bool m_stateRead = false;
    bool m_painted = false;
    bool m_leftWindow = false;
};

} // namespace zentora::ui
