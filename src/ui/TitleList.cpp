#include "ui/TitleList.h"

#include "layout/Designs.h"
#include "layout/Twips.h"
#include "ui/AfterFirstPaint.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>

namespace zentora::ui {

namespace {

// Paints the marks the model tells of, in the list's own palette, so that
// they follow a dark palette and the colours the user chose: a missing
// file's title in the disabled text colour, the wallpaper set last with a
// check mark before its title.
class TitleDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(TitleListModel::MissingFileRole).toBool())
            option->palette.setColor(QPalette::Text,
                                     option->palette.color(QPalette::Disabled, QPalette::Text));
        // Every row keeps the mark's place, so that the titles line up and
        // every row is as high whatever marks show; the mark is as high as
        // a capital letter, never higher than the line.
        const int side = std::min(std::max(8, option->fontMetrics.capHeight() + 2),
                                  option->fontMetrics.height());
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(side, side);
        if (index.data(TitleListModel::CurrentWallpaperRole).toBool()) {
            const qreal ratio = option->widget ? option->widget->devicePixelRatioF() : 1.0;
            option->icon = checkMark(option->palette, side, ratio);
        } else {
            option->icon = QIcon();
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // All rows are as high (see above), and Qt measures the last for all
        // of them: while the list's order is being made, the first stands
        // in for a row that would wait for it.
        const auto *titles = qobject_cast<const TitleListModel *>(index.model());
        if (titles && !titles->isRowKnown(index.row()))
            return QStyledItemDelegate::sizeHint(option, index.siblingAtRow(0));
        return QStyledItemDelegate::sizeHint(option, index);
    }

private:
    static QPixmap drawMark(const QColor &colour, int side, qreal ratio)
    {
        QPixmap pixmap(QSize(side, side) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(colour, std::max(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath tick;
        tick.moveTo(side * 0.15, side * 0.55);
        tick.lineTo(side * 0.42, side * 0.82);
        tick.lineTo(side * 0.88, side * 0.18);
        p.drawPath(tick);
        return pixmap;
    }

    // Drawn again only when the colours or the size change.
    QIcon checkMark(const QPalette &palette, int side, qreal ratio) const
    {
        const QColor normal = palette.color(QPalette::Text);
        const QColor selected = palette.color(QPalette::HighlightedText);
        if (m_mark.isNull() || normal != m_normal || selected != m_selected || side != m_side
            || ratio != m_ratio) {
            m_mark = QIcon();
            m_mark.addPixmap(drawMark(normal, side, ratio), QIcon::Normal);
            m_mark.addPixmap(drawMark(selected, side, ratio), QIcon::Selected);
            m_normal = normal;
            m_selected = selected;
            m_side = side;
            m_ratio = ratio;
        }
        return m_mark;
    }

    mutable QIcon m_mark;
    mutable QColor m_normal;
    mutable QColor m_selected;
    mutable int m_side = 0;
    mutable qreal m_ratio = 0;
};

// Placed in well under a millisecond; more than any screen shows.
constexpr int kRowsABatch = 10000;

} // namespace

TitleListView::TitleListView(QWidget *parent)
    : QListView(parent)
{
    const auto &design = layout::design::main::lstBmpDB;
    setObjectName(QString::fromUtf8(design.name));
    setAccessibleName(QStringLiteral("壁紙タイトル"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    // Placing a row costs Qt about 50 ns even when all are alike: a million
    // would hold up the first paint for a twentieth of a second.
    setLayoutMode(Batched);
    setBatchSize(kRowsABatch);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout::placeTwips(this, design.rect);
    // A view without editing leaves input methods off; their commits are
    // typed titles too.
    setAttribute(Qt::WA_InputMethodEnabled);
    setItemDelegate(new TitleDelegate(this));

    // The keys of the context menu; on X11 the Menu key also comes as a
    // context menu event, which then finds the menu open.
    auto *menuKeys = new QAction(this);
    menuKeys->setObjectName(QStringLiteral("menuKeys"));
    menuKeys->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    menuKeys->setShortcutContext(Qt::WidgetShortcut);
    addAction(menuKeys);
    connect(menuKeys, &QAction::triggered, this,
            [this] { emit menuRequested(viewport()->mapToGlobal(keyboardMenuPoint())); });
}

void TitleListView::setModel(QAbstractItemModel *model)
{
    QListView::setModel(model);
    if (auto *titles = qobject_cast<TitleListModel *>(model)) {
        afterFirstPaint(viewport(), [titles = QPointer<TitleListModel>(titles)] {
            if (titles)
                titles->prepareSearch();
        });
    }
}

void TitleListView::keyboardSearch(const QString &search)
{
    const auto *titles = qobject_cast<const TitleListModel *>(model());
    if (!titles || search.isEmpty())
        return;
    const qint64 since = m_sinceLastKey.isValid() ? m_sinceLastKey.restart() : -1;
    if (since < 0)
        m_sinceLastKey.start();
    const TypeAhead::Search wanted
        = m_typeAhead.typed(search, since, QApplication::keyboardInputInterval());
    const QModelIndex current = currentIndex();
    int from = current.isValid() ? current.row() : 0;
    if (wanted.afterCurrent && current.isValid())
        ++from;
    if (const std::optional<int> row = titles->findTitle(from, wanted.text))
        setCurrentIndex(titles->index(*row));
}

void TitleListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // The view turns input methods off for a current row it cannot edit.
    setAttribute(Qt::WA_InputMethodEnabled);
}

void TitleListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                const QList<int> &roles)
{
    // The marks of many rows at once (a missing-file check's result): the
    // list's own handling lays out every row again before the next paint,
    // which at a million rows holds up the keys for tens of milliseconds. A
    // mark changes no row's size (the rows are all alike), so the rows on
    // screen are painted again, one by one, and no layout is asked for.
    const bool marksOnly
        = !roles.isEmpty() && std::all_of(roles.cbegin(), roles.cend(), [](int role) {
              return role == TitleListModel::MissingFileRole
                  || role == TitleListModel::CurrentWallpaperRole || role == Qt::DecorationRole
                  || role == Qt::AccessibleDescriptionRole || role == Qt::ToolTipRole;
          });
    if (!marksOnly || !topLeft.isValid() || !bottomRight.isValid()) {
        QListView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const QRect shown = viewport()->rect();
    const QModelIndex top = indexAt(shown.topLeft());
    if (!top.isValid())
        return; // no row on screen
    const QModelIndex bottom = indexAt(QPoint(shown.left(), shown.bottom()));
    const int first = std::max(top.row(), topLeft.row());
    const int last
        = std::min(bottom.isValid() ? bottom.row() : model()->rowCount() - 1, bottomRight.row());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0);
        QAbstractItemView::dataChanged(index, index, roles);
    }
}

bool TitleListView::isLaidOut() const
{
    if (layoutMode() == SinglePass || !model())
        return true;
    const int rows = model()->rowCount(rootIndex());
    return rows == 0 || visualRect(model()->index(rows - 1, 0, rootIndex())).isValid();
}

void TitleListView::finishLayout()
{
    if (isLaidOut())
        return;
    setLayoutMode(SinglePass);
    doItemsLayout();
}

void TitleListView::timerEvent(QTimerEvent *event)
{
    QListView::timerEvent(event);
    // The first layout's last batch: from now on every layout is made at
    // once, so that the rows of a list scrolled far down never show empty
    // while a change is laid out from the top again.
    if (layoutMode() == Batched && isLaidOut())
        setLayoutMode(SinglePass);
}

void TitleListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (index.isValid() && !visualRect(index).isValid())
        finishLayout();
    QListView::scrollTo(index, hint);
}

QModelIndex TitleListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Qt moves only among the rows placed so far (End to the last of them).
    finishLayout();
    return QListView::moveCursor(action, modifiers);
}

QPoint TitleListView::keyboardMenuPoint() const
{
    const int row = selectedRow();
    if (row < 0)
        return {0, 0};
    const QRect rect = visualRect(model()->index(row, 0)) & viewport()->rect();
    return rect.isEmpty() ? QPoint(0, 0) : QPoint(rect.left() + rect.height() / 2, rect.bottom());
}

void TitleListView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (event->reason() != QContextMenuEvent::Mouse) {
        emit menuRequested(viewport()->mapToGlobal(keyboardMenuPoint()));
        return;
    }
    // The press has selected the title under the mouse; outside the titles
    // the menu is for no title.
    if (!indexAt(event->pos()).isValid())
        clearSelectionAndCurrent();
    emit menuRequested(event->globalPos());
}

QString TitleListView::selectedTitle() const
{
    const int row = selectedRow();
    if (row < 0)
        return {};
    return model()->index(row, 0).data().toString();
}

int TitleListView::selectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TitleListView::clearSelectionAndCurrent()
{
    if (!selectionModel())
        return;
    selectionModel()->clear();
}

int fitToWholeLines(int requested, int row, int frame)
{
    if (row <= 0)
        return std::max(requested, frame);
    const int lines = std::max(0, (requested - frame) / row);
    return frame + lines * row;
}

int TitleListView::wholeLineHeight(int requested) const
{
    int row = model() && model()->rowCount() > 0 ? sizeHintForRow(0) : -1;
    if (row <= 0)
        row = fontMetrics().height();
    return fitToWholeLines(requested, row + 2 * spacing(), 2 * frameWidth());
}

void TitleListView::focusInEvent(QFocusEvent *event)
{
    const bool hadCurrent = currentIndex().isValid();
    QListView::focusInEvent(event);
    // Qt makes the first row current when the list gets the focus, and the
    // style tints it as if chosen; nothing is chosen until the user picks a
    // row (the keys still start from the first one).
    if (!hadCurrent && selectionModel() && !selectionModel()->hasSelection())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void TitleListView::mousePressEvent(QMouseEvent *event)
{
    QListView::mousePressEvent(event);
    emit mousePressed(event->buttons(), event->position().toPoint() + viewport()->pos());
}

void TitleListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    emit mouseMoved(event->buttons(), event->position().toPoint() + viewport()->pos());
}

void TitleListView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    emit mouseReleased(event->position().toPoint() + viewport()->pos());
}

} // namespace zentora::ui
