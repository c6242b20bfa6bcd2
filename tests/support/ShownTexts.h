#pragma once

// What a window shows in words, read from its widgets as they are on the
// screen: for checking that every text is Japanese, that no two controls
// share an access key and that nothing is cut off.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace zentora::test {

struct ShownText {
    QString where; // the widget's class and name
    QString text;
};

inline QString whereOf(const QObject *o)
{
    return QString::fromLatin1(o->metaObject()->className()) + u' ' + o->objectName();
}

// What the view's delegate shows in row `row` of `column`.
inline QString shownInRow(const QAbstractItemView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column, view->rootIndex());
    const auto *delegate
        = qobject_cast<const QStyledItemDelegate *>(view->itemDelegateForIndex(index));
    const QVariant value = index.data(Qt::DisplayRole);
    return delegate ? delegate->displayText(value, view->locale()) : value.toString();
}

// The labels, buttons (and their tips), group boxes, list entries of combo
// boxes, column headings, the window's title and its actions (context
// menus) of the visible controls. Not what the user typed or chose
// (edit boxes), nor the rows of item views: those hold data.
inline QList<ShownText> controlTexts(QWidget *window)
{
    QList<ShownText> texts{{QStringLiteral("title"), window->windowTitle()}};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << ShownText{whereOf(w), label->text()};
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << ShownText{whereOf(w), button->text()}
                  << ShownText{whereOf(w), button->toolTip()};
        if (auto *group = qobject_cast<QGroupBox *>(w))
            texts << ShownText{whereOf(w), group->title()};
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && !combo->isEditable()) {
            for (int i = 0; i < combo->count(); ++i)
                texts << ShownText{whereOf(w), combo->itemText(i)};
        }
        if (auto *header = qobject_cast<QHeaderView *>(w); header && header->model()) {
            for (int s = 0; s < header->count(); ++s) {
                if (!header->isSectionHidden(s))
                    texts << ShownText{
                        whereOf(w),
                        header->model()->headerData(s, header->orientation()).toString()};
            }
        }
    }
    for (QAction *a : window->findChildren<QAction *>())
        texts << ShownText{whereOf(a), a->text()};
    return texts;
}

// Words in Latin letters, other than those in `allowed` (data such as a
// folder's name, and what Japanese writes that way: OK, BMP).
inline QStringList latinWords(const QString &text, const QStringList &allowed)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList found;
    for (const QRegularExpressionMatch &m : word.globalMatch(text)) {
        if (!allowed.contains(m.captured()))
            found << m.captured();
    }
    return found;
}

// The access keys ("&N") of the visible labels, buttons and group boxes,
// one entry for each control that has one, upper case.
inline QStringList accessKeys(QWidget *window)
{
    static const QRegularExpression key(QStringLiteral("&([^&])"));
    QStringList keys;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy())
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(w); group && group->isCheckable())
            text = group->title();
        const QRegularExpressionMatch m = key.match(QString(text).replace(u"&&"_qs, u""_qs));
        if (m.hasMatch())
            keys << m.captured(1).toUpper();
    }
    return keys;
}

// Controls whose words do not fit: a label narrower than its text, a row of
// a list or a column of a table narrower than what it shows where no
// scroll bar reaches the rest. Column 0 of a table (the names of files,
// elided as they must be when long) aside.
inline QStringList cutOff(QWidget *window)
{
    QStringList cut;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w);
            label && !label->wordWrap() && label->textFormat() != Qt::RichText) {
            const QString shown = QString(label->text()).remove(QRegularExpression(u"&(?!&)"_qs));
            if (label->fontMetrics().horizontalAdvance(shown) > label->contentsRect().width())
                cut << whereOf(w) + QStringLiteral(": ") + shown;
        }
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (!view || !view->model() || view->horizontalScrollBar()->isVisible())
            continue;
        auto *tree = qobject_cast<QTreeView *>(view);
        const int columns = tree ? view->model()->columnCount(view->rootIndex()) : 1;
        for (int c = tree ? 1 : 0; c < columns; ++c) {
            if (tree && tree->isColumnHidden(c))
                continue;
            const int room = tree ? tree->columnWidth(c) : view->viewport()->width();
            if (view->sizeHintForColumn(c) > room)
                cut << whereOf(w)
                        + QStringLiteral(" column %1: %2 > %3")
                              .arg(c)
                              .arg(view->sizeHintForColumn(c))
                              .arg(room);
        }
    }
    return cut;
}

} // namespace zentora::test
