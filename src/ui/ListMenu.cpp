#include "ui/ListMenu.h"

#include "layout/Designs.h"
#include "ui/EntryCommands.h"
#include "ui/TitleList.h"

#include <QAction>
#include <QShortcut>

namespace zentora::ui {

ListMenu::ListMenu(TitleListView *list, EntryCommands *entries, QWidget *parent)
    : QMenu(parent)
    , m_list(list)
    , m_entries(entries)
{
    setObjectName(QStringLiteral("listMenu"));
    for (const auto &item : layout::design::main::kListMenu) {
        const QString caption = QString::fromUtf8(item.caption);
        QAction *a = caption == QLatin1String("-") ? addSeparator() : addAction(caption);
        a->setObjectName(QString::fromLatin1(item.name));
    }
    const struct {
        const char *name;
        void (EntryCommands::*run)();
    } commands[] = {
        {"mnuListApply", &EntryCommands::applySelected},
        {"mnuListRep", &EntryCommands::editEntry},
        {"mnuListDel", &EntryCommands::removeEntry},
        {"mnuListRelink", &EntryCommands::relinkSelected},
        {"mnuListSearch", &EntryCommands::relinkFromFolder},
    };
    for (const auto &command : commands)
        connect(action(QString::fromLatin1(command.name)), &QAction::triggered, m_entries,
                command.run);
    connect(m_list, &TitleListView::menuRequested, this, &ListMenu::showFor);
    addListKeys();
}

QAction *ListMenu::action(QStringView name) const
{
    for (QAction *a : actions()) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

void ListMenu::addListKeys()
{
    // On the list, Enter applies the selected title as a double-click does,
    // and Delete runs 登録抹消, so that the keyboard alone sets a wallpaper.
    // (Shortcuts, not actions: the list's actions would show in a menu.)
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                                    QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)}) {
        auto *apply = new QShortcut(key, m_list, nullptr, nullptr, Qt::WidgetShortcut);
        connect(apply, &QShortcut::activated, m_entries, &EntryCommands::applySelected);
    }
    auto *remove
        = new QShortcut(QKeySequence(Qt::Key_Delete), m_list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, m_entries, &EntryCommands::removeEntry);
}

void ListMenu::showFor(QPoint globalPos)
{
    // The commands act on the selected title; "(壁紙なし)" can only be applied.
    const int row = m_list->selectedRow();
    const bool entry = m_entries->model()->entryAt(row).has_value();
    action(u"mnuListApply")->setEnabled(row >= 0);
    for (const QStringView name : {u"mnuListRep", u"mnuListDel", u"mnuListRelink"})
        action(name)->setEnabled(entry);
    popup(globalPos);
}

} // namespace zentora::ui
