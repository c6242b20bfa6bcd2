#pragma once

#include "store/Catalogue.h"
#include "store/MissingPaths.h"
#include "ui/TitleSearch.h"
#include "ui/TypeAhead.h"

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>

namespace zentora::ui {

// The model behind the title list (lstBmpDB): the catalogue's titles in
// their order, with the row "(壁紙なし)" where it sorts among them. The
// catalogue tells it of every change as it is made, so the list never keeps
// titles of its own. It also tells which entries' files are missing and
// which is the wallpaper the program set last; the view decides how that
// looks.
class TitleListModel final : public QAbstractListModel, private store::CatalogueObserver {
    Q_OBJECT
public:
    enum Role {
        MissingFileRole = Qt::UserRole + 1, // bool: the entry's file is not there
        CurrentWallpaperRole, // bool: the wallpaper the program set last
    };

    explicit TitleListModel(store::Catalogue &catalogue, QObject *parent = nullptr);
    ~TitleListModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index,
                                int role = Qt::DisplayRole) const override;

    // The catalogue's entry shown in `row`; none for "(壁紙なし)".
    [[nodiscard]] std::optional<int> entryAt(int row) const;
    [[nodiscard]] bool isNoWallpaper(int row) const { return row == m_noWallpaperRow; }
    [[nodiscard]] QString titleAt(int row) const;
    // The title of `row` is known without waiting for the list's order
    // (see store::Catalogue::isOrdered()).
    [[nodiscard]] bool isRowKnown(int row) const;

    // The entries whose files were found missing, by their paths; none until
    // the first check is done.
    void setMissingFiles(const store::MissingPaths &missing);
    [[nodiscard]] const std::optional<store::MissingPaths> &missingFiles() const
    {
        return m_missing;
    }
    [[nodiscard]] bool isMissing(int row) const;
    // The file at `path` has just been read (set as the wallpaper): it is
    // not missing, whatever the last check found.
    void fileFound(const QString &path);
    // The wallpaper the program set last: an entry's path, an empty path for
    // "(壁紙なし)", none when it is not known.
    void setCurrentWallpaper(const std::optional<QString> &path);
    [[nodiscard]] const std::optional<QString> &currentWallpaper() const { return m_current; }
    [[nodiscard]] bool isCurrent(int row) const;

    // The first row from `from` on, going round, whose title starts with
    // `typed`, letter case, width and kana folded (store::foldForSearch).
    // Searches compare the kept starts of the titles (SearchStart), which
    // follow every change but a reset; they are folded once, by
    // prepareSearch() in slices between events, or else by the first search.
    [[nodiscard]] std::optional<int> findTitle(int from, const QString &typed) const;
    // Folds the starts of every title while the event loop is idle, unless
    // they are kept already; a change meanwhile starts it again.
    void prepareSearch();
    [[nodiscard]] bool isSearchPrepared() const;

signals:
    // After every change of the catalogue's entries, once the rows show it.
    void entriesChanged();

private:
    void marksChanged(const QList<int> &roles);
    // The starts, from the fold when there is one (waiting for it), else
    // folded here.
    void keepSearchStarts() const;
    void takeFold() const;
    // Before a change of the rows: a fold of the rows as they were is of no
    // use; after it, a fold that was under way starts again.
    void dropFold();
    void refoldIfDropped();

    void beginInsertEntry(int index, const QString &title) override;
    void endInsertEntry() override;
    void beginRemoveEntry(int index) override;
    void endRemoveEntry() override;
    void entryChanged(int index) override;
    void beginResetEntries() override;
    void endResetEntries() override;
    [[nodiscard]] int rowOf(int index) const;

    store::Catalogue &m_catalogue;
    int m_noWallpaperRow = 0; // also: how many entries sort before it
    bool m_changeBeforeIt = false; // the entry being added or removed
    std::optional<store::MissingPaths> m_missing;
    std::optional<QString> m_current;
    // Each row's title folded for finding, its first units (0 after its
    // end); kept through insertions, removals and edits.
    mutable std::vector<SearchStart> m_searchStarts;
    mutable std::unique_ptr<SearchStartsFold> m_fold;
    quint64 m_folds = 0; // folds started
    bool m_refold = false;
    int m_changingRow = -1; // the row being inserted or removed, when kept
    SearchStart m_changingStart{};
};

// The title list (lstBmpDB). Reports mouse presses, moves and releases after the list has
// handled them, so that a press has already moved the selection, as the
// handlers of the comment pop-up expect. Entries whose files are missing
// are drawn in the palette's disabled text colour, the wallpaper set last
// with a check mark. Typed text, from the keyboard or an input method,
// moves to the next title that starts with it.
class TitleListView final : public QListView {
    Q_OBJECT
public:
    // Named, placed and set up as the design has it: sorted lines, one
    // selected at a time, nothing to edit.
    explicit TitleListView(QWidget *parent = nullptr);

    void keyboardSearch(const QString &search) override;
    // A TitleListModel's titles are folded for typing once the list has
    // first been painted.
    void setModel(QAbstractItemModel *model) override;

    // Text of the selected line, or a null string when none is selected.
    [[nodiscard]] QString selectedTitle() const;
    [[nodiscard]] int selectedRow() const; // -1 when none
    void clearSelectionAndCurrent();

    // Height of the list when asked for `requested` pixels: whole lines only,
    // as a list box shows them.
    [[nodiscard]] int wholeLineHeight(int requested) const;

    // The first layout of the rows is made in batches between events, so
    // that a large list is painted and takes keys before all its rows are
    // placed; true once every row is. Later layouts are made at once.
    [[nodiscard]] bool isLaidOut() const;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    void mousePressed(Qt::MouseButtons buttons, QPoint pos);
    void mouseMoved(Qt::MouseButtons buttons, QPoint pos);
    void mouseReleased(QPoint pos);
    // The right button, the Menu key or Shift+F10: the context menu, at a
    // point of the screen. A click outside the titles has cleared the
    // selection first.
    void menuRequested(QPoint globalPos);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // The rest of the first layout, at once: for what needs a row that is
    // not placed yet (the list's end, a row found by typing).
    void finishLayout();

    // Under the selected title, or at the list's top left when none is.
    [[nodiscard]] QPoint keyboardMenuPoint() const;

    TypeAhead m_typeAhead;
    QElapsedTimer m_sinceLastKey;
};

// Pure part of the whole-line rule: `frame` pixels of border in all, rows of
// `row` pixels; never below the frame alone.
[[nodiscard]] int fitToWholeLines(int requested, int row, int frame);

} // namespace zentora::ui
