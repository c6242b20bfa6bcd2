#pragma once

#include "store/Catalogue.h"
#include "store/Placement.h"
#include "ui/EntryDialog.h"
#include "ui/FileChecks.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace zentora::desktop {
class Prompts;
}
namespace zentora::wallpaper {
class WallpaperSetter;
}

namespace zentora::ui {

class TitleListModel;
class TitleListView;

// The main window's commands on the catalogue's entries: register (from the
// menu and from drops), re-register, delete, apply on a double-click, and
// give entries new files, one at a time or all that are missing from a
// folder. They own the catalogue and make every change through it; the
// dialogs they open check only what the user typed. The title list shows
// the catalogue.
class EntryCommands final : public QObject {
    Q_OBJECT
public:
    EntryCommands(store::Catalogue catalogue, desktop::Prompts &prompts,
                  wallpaper::WallpaperSetter &setter, TitleListView *list, QWidget *window);
    ~EntryCommands() override;

    [[nodiscard]] store::Catalogue &catalogue() { return m_catalogue; }
    [[nodiscard]] const store::Catalogue &catalogue() const { return m_catalogue; }
    [[nodiscard]] TitleListModel *model() const { return m_model; }
    // The comment of the entry in a row, for the pop-up; none for "(壁紙なし)".
    [[nodiscard]] std::optional<QString> commentAt(int row) const;

    void addEntry(); // mnuDBAdd: one file or several, each in turn
    void editEntry(); // mnuDBRep
    void removeEntry(); // mnuDBDel
    // Dropped names, one after the other in the order of the drop.
    void registerDropped(const QStringList &names);
    // The selected title made the wallpaper (a double-click).
    void applySelected();
    // A new file for the selected entry; title, comment and position stay.
    void relinkSelected();
    // For every entry whose file is missing, the file of the same name in a
    // folder the user chooses or below it; all found written at once.
    void relinkFromFolder();

    // Where the file and folder dialogs start: the folder used last in this
    // session, else the pictures folder, else home.
    [[nodiscard]] QString startFolder() const;

    // Runs a change of the settings file; a code page 932 file that cannot
    // hold the change is converted to UTF-8 when the user agrees. False when
    // nothing was written (the user has been told why). `busy`: the busy
    // pointer while writing (never while a question or message is up).
    [[nodiscard]] bool change(const std::function<store::ChangeResult(store::Conversion)> &write,
                              bool busy = false);

signals:
    // The desktop took a wallpaper from this window: an entry's path, or an
    // empty path for "(壁紙なし)".
    void wallpaperSet(const QString &path);
    // Setting an entry's wallpaper failed (the user has been told).
    void wallpaperFailed();

private:
    // Waits for the walk of `folder` with the busy pointer, and a dialog that
    // can cancel it when it takes long; none when cancelled.
    [[nodiscard]] std::optional<FolderSearch::Result> searchFolder(const QString &folder);
    // Refuses a file that another entry has; true when `path` may be used.
    [[nodiscard]] bool mayUseFile(const QString &path, std::optional<int> self);
    void registerIfNew(const QString &path);
    // The selected entry for re-register and delete; none after telling why not.
    [[nodiscard]] std::optional<int> selectedEntry(const QString &noSelection,
                                                   const QString &noWallpaper);
    // What the user saved; none when the dialog was cancelled.
    [[nodiscard]] std::optional<store::EntryDraft> openEntryDialog(const QString &path,
                                                                   const store::EntryDraft &initial,
                                                                   std::optional<int> self,
                                                                   const EntryDialog::Save &save);

    store::Catalogue m_catalogue;
    desktop::Prompts &m_prompts;
    wallpaper::WallpaperSetter &m_setter;
    TitleListView *m_list;
    QWidget *m_window;
    TitleListModel *m_model;
    QString m_lastFolder;
};

} // namespace zentora::ui
