#pragma once

#include "store/Catalogue.h"
#include "store/Paths.h"
#include "store/Settings.h"
#include "ui/ListAppearance.h"

#include <QMainWindow>

class QAction;

namespace zentora::desktop {
class Help;
class Prompts;
} // namespace zentora::desktop
namespace zentora::wallpaper {
class WallpaperSetter;
}

namespace zentora::ui {

class CommentPopup;
class EntryCommands;
class EntryMarks;
class ListMenu;
class MainMenu;
class TitleListView;

// The main window (frmMain): the title list filling its client area, the
// comment pop-up over it, and the menu. The entry commands work on the
// catalogue; the view, option and help commands are the window's own.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(store::Locations files, store::Catalogue catalogue, desktop::Prompts &prompts,
               wallpaper::WallpaperSetter &setter, QWidget *parent = nullptr);
    ~MainWindow() override;

    // --- used by the load step, in this order ---
    // Every control in design order, the menu's actions included.
    [[nodiscard]] QList<QObject *> designControls() const;
    void applySettings(const store::StoredSettings &settings);
    void sizeAroundList(); // client area = the list's size
    void setResizeEnabled(bool on) { m_resizeEnabled = on; }
    [[nodiscard]] bool resizeEnabled() const { return m_resizeEnabled; }

    [[nodiscard]] TitleListView *titleList() const { return m_list; }
    [[nodiscard]] CommentPopup *popup() const { return m_popup; }
    [[nodiscard]] QAction *action(QStringView name) const;
    [[nodiscard]] const ListAppearance &appearance() const { return m_appearance; }
    [[nodiscard]] EntryCommands *entries() const { return m_entries; }
    [[nodiscard]] desktop::Help *help() const { return m_help; }
    // The title list's context menu and keys.
    [[nodiscard]] ListMenu *listMenu() const { return m_listMenu; }
    [[nodiscard]] EntryMarks *marks() const { return m_marks; }
    // Marks the wallpaper the setter's state file names, now and whenever
    // the window comes back to the front; empty: no mark.
    void followLastWallpaper(const QString &stateFile);

    // The shutdown's work, as a close request runs it: the window and list
    // settings saved when 終了時に設定を保存 is checked, the help closed.
    // Also run when the session ends.
    void saveForExit();

public slots:
    // Another copy asked this one to come to the front.
    void bringToFront(const QString &activationToken = {});

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void connectMenu();
    [[nodiscard]] bool isChecked(QStringView name) const;
    void chooseFont();
    void toggleSaveOnExit();
    void showHelpContents();
    void showAbout();
    void handleResize();
    void fitWindowToList();
    [[nodiscard]] int clientHeight() const;
    [[nodiscard]] bool nearMaximisedSize() const;
    void fitHeightToList();

    store::Locations m_files;
    desktop::Prompts &m_prompts;
    QWidget *m_client;
    TitleListView *m_list; // lstBmpDB
    CommentPopup *m_popup; // popUpPic
    MainMenu *m_menu;
    EntryCommands *m_entries;
    desktop::Help *m_help;
    ListMenu *m_listMenu;
    EntryMarks *m_marks;
    ListAppearance m_appearance;
    QSize m_maximisedSize; // the last size the window had maximised
    bool m_resizeEnabled = false;
    bool m_awaitingRestore = false; // restored, the size from before not back yet
    bool m_iconSet = false;
};

} // namespace zentora::ui
