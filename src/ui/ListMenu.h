#pragma once

#include <QMenu>
#include <QPoint>
#include <QStringView>

namespace zentora::ui {

class EntryCommands;
class TitleListView;

// The title list's own commands: its context menu, built from its design
// table with each action named as the table has it (mnuListApply ...), and
// the keys that apply and remove the selected title.
class ListMenu final : public QMenu {
    Q_OBJECT
public:
    ListMenu(TitleListView *list, EntryCommands *entries, QWidget *parent = nullptr);

    // The action of that design name; nullptr when there is none.
    [[nodiscard]] QAction *action(QStringView name) const;

private:
    void addListKeys();
    void showFor(QPoint globalPos);

    TitleListView *m_list;
    EntryCommands *m_entries;
};

} // namespace zentora::ui
