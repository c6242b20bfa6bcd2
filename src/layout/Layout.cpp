#include "layout/Layout.h"

#include "layout/Designs.h"
#include "layout/Logging.h"
#include "layout/Twips.h"

#include <memory>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace zentora::layout {

LayoutDeltas deltasForMeasuredH(int widthPixels, int heightPixels)
{
    const int width = pixelsToTwips(widthPixels);
    const int height = pixelsToTwips(heightPixels);
    return {width - design::kProbe.rect.width, height - design::kProbe.rect.height, height};
}

QSize textExtent(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

store::MeasureText measureIn(const QFont &font)
{
    return [font](const QString &text) { return textExtent(font, text); };
}

void shiftControls(const QList<AdjustableControl *> &controls, int widthDelta, int heightDelta)
{
    const struct {
        Dimension dimension;
        int delta;
    } steps[] = {{Dimension::Left, widthDelta},
                 {Dimension::Top, heightDelta},
                 {Dimension::Width, widthDelta},
                 {Dimension::Height, heightDelta}};

    for (AdjustableControl *control : controls) {
        if (!control)
            continue;
        for (const auto &step : steps) {
            if (const std::optional<int> current = control->value(step.dimension))
                control->setValue(step.dimension, *current + step.delta);
        }
    }
}

WidgetControl::WidgetControl(QObject *object)
    : m_widget(qobject_cast<QWidget *>(object))
{
}

std::optional<int> WidgetControl::value(Dimension d) const
{
    if (!m_widget)
        return std::nullopt;
    const QRect g = m_widget->geometry();
    switch (d) {
    case Dimension::Left:
        return pixelsToTwips(g.x());
    case Dimension::Top:
        return pixelsToTwips(g.y());
    case Dimension::Width:
        return pixelsToTwips(g.width());
    case Dimension::Height:
        return pixelsToTwips(g.height());
    }
    return std::nullopt;
}

bool WidgetControl::setValue(Dimension d, int twips)
{
    if (!m_widget)
        return false;
    const int pixels = twipsToPixels(twips);
    const QRect before = m_widget->geometry();
    QRect wanted = before;
    switch (d) {
    case Dimension::Left:
        wanted.moveLeft(pixels);
        break;
    case Dimension::Top:
        wanted.moveTop(pixels);
        break;
    case Dimension::Width:
        if (pixels < 0)
            return false;
        wanted.setWidth(pixels);
        break;
    case Dimension::Height:
        if (pixels < 0)
            return false;
        wanted.setHeight(pixels);
        break;
    }
    m_widget->setGeometry(wanted);
    if (m_widget->geometry() == wanted)
        return true;
    // The widget bent the value (its minimum or maximum size): refuse it whole.
    m_widget->setGeometry(before);
    qCDebug(lcLayout) << m_widget->objectName() << "refused" << wanted << "and keeps" << before;
    return false;
}

void shiftObjects(const QList<QObject *> &controls, const LayoutDeltas &deltas)
{
    QList<WidgetControl> adapters;
    adapters.reserve(controls.size());
    for (QObject *object : controls)
        adapters.append(WidgetControl(object));
    QList<AdjustableControl *> targets;
    targets.reserve(adapters.size());
    for (WidgetControl &adapter : adapters)
        targets.append(&adapter);
    shiftControls(targets, deltas.width, deltas.height);
}

LayoutDeltas adjustLayoutForFont(QWidget *window, const QList<QObject *> &controls)
{
    const QSize h = textExtent(window->font(), QStringLiteral("H"));
    const LayoutDeltas deltas = deltasForMeasuredH(h.width(), h.height());
    qCDebug(lcLayout) << window->objectName() << "measures H as" << h << "pixels: deltas"
                      << deltas.width << deltas.height << "twips";
    shiftObjects(controls, deltas);
    return deltas;
}

QLabel *addProbeLabel(QWidget *window)
{
    auto *label = new QLabel(QString::fromUtf8(design::kProbe.caption), window);
    label->setObjectName(QString::fromUtf8(design::kProbe.name));
    placeTwips(label, design::kProbe.rect);
    label->setVisible(false);
    return label;
}

namespace {

// Sets one of the window's client dimensions; a fixed one stays fixed.
void setClientDimension(QWidget *window, bool horizontal, int pixels)
{
    pixels = qMax(0, pixels);
    if (horizontal) {
        if (window->minimumWidth() == window->maximumWidth())
            window->setFixedWidth(pixels);
        else
            window->resize(pixels, window->height());
    } else {
        if (window->minimumHeight() == window->maximumHeight())
            window->setFixedHeight(pixels);
        else
            window->resize(window->width(), pixels);
    }
}

} // namespace

namespace {

// The width a control's caption needs; 0 for a control without one.
int captionWidth(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->text().isEmpty() ? 0 : label->sizeHint().width();
    if (const auto *group = qobject_cast<const QGroupBox *>(w)) {
        if (group->title().isEmpty())
            return 0;
        // The title and the room the style leaves around it.
        return group->minimumSizeHint().width();
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        if (button->text().isEmpty())
            return 0;
        // An option button: its indicator and its text.
        if (!qobject_cast<const QPushButton *>(button))
            return button->sizeHint().width();
        // A push button's sizeHint has a minimum width of its own that the
        // design's small buttons are below: only the text and some room.
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        return button->fontMetrics().horizontalAdvance(text) + 12;
    }
    return 0;
}

Qt::Alignment horizontalAlignment(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->alignment() & Qt::AlignHorizontal_Mask;
    return Qt::AlignLeft;
}

// Grows `w` to the right by `extra`, and moves what stands to its right at
// the same height over by as much, so that the grown control covers none.
void growRight(QWidget *w, int extra)
{
    const QRect before = w->geometry();
    w->resize(before.width() + extra, before.height());
    if (!w->parentWidget())
        return;
    for (QWidget *s : w->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect g = s->geometry();
        if (s != w && !s->isHidden() && g.left() >= before.right() && g.top() <= before.bottom()
            && g.bottom() >= before.top())
            s->move(g.x() + extra, g.y());
    }
}

// Grows `w` to `width`, away from the edge its text keeps to.
void widen(QWidget *w, int width)
{
    QRect g = w->geometry();
    const int extra = width - g.width();
    const Qt::Alignment align = horizontalAlignment(w);
    if (align & Qt::AlignRight) {
        g.setLeft(g.left() - extra);
        w->setGeometry(g);
    } else if (align & Qt::AlignHCenter) {
        g.adjust(-extra / 2, 0, extra - extra / 2, 0);
        w->setGeometry(g);
    } else {
        growRight(w, extra);
    }
}

} // namespace

void widenToCaptions(QWidget *window, const QList<QObject *> &controls)
{
    QList<QWidget *> grown; // the window's own controls that grew
    QList<QWidget *> framed; // frames whose contents grew
    for (QObject *object : controls) {
        auto *w = qobject_cast<QWidget *>(object);
        if (!w || w->isHidden())
            continue;
        const int needed = captionWidth(w);
        if (needed <= w->width())
            continue;
        qCDebug(lcLayout) << w->objectName() << "widened from" << w->width() << "to" << needed;
        widen(w, needed);
        if (w->parentWidget() == window)
            grown.append(w);
        else if (!framed.contains(w->parentWidget()))
            framed.append(w->parentWidget());
    }
    // A frame holds its options, with a margin on their right.
    for (QWidget *frame : framed) {
        int right = 0;
        for (QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            right = std::max(right, child->geometry().right() + 1);
        const int margin = 6;
        if (right + margin > frame->width()) {
            growRight(frame, right + margin - frame->width());
            if (frame->parentWidget() == window && !grown.contains(frame))
                grown.append(frame);
        }
    }
    // The window holds what grew, and what it moved over, with a margin of
    // its own.
    if (grown.isEmpty())
        return;
    int left = 0;
    int right = window->width();
    for (QWidget *child : grown)
        left = std::min(left, child->x());
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden())
            right = std::max(right, child->geometry().right() + 1);
    }
    const int margin = 4;
    const int shift = left < 0 ? margin - left : 0;
    const int width
        = right > window->width() ? right + shift + margin : window->width() + 2 * shift;
    if (width == window->width())
        return;
    qCDebug(lcLayout) << window->objectName() << "widened from" << window->width() << "to" << width;
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->move(child->x() + shift, child->y());
    if (window->minimumWidth() == window->maximumWidth())
        window->setFixedWidth(width);
    else
        window->resize(width, window->height());
}

namespace {

// The height that holds a widget's shown children, with a margin below them.
int heightToHold(const QWidget *parent, int margin)
{
    int bottom = 0;
    for (const QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden())
            bottom = std::max(bottom, child->geometry().bottom() + 1);
    }
    return bottom > 0 ? bottom + margin : 0;
}

} // namespace

void growToHoldControls(QWidget *window)
{
    // The frames first, which may then reach lower themselves.
    for (auto *frame : window->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly)) {
        const int needed = heightToHold(frame, 4);
        if (!frame->isHidden() && needed > frame->height()) {
            qCDebug(lcLayout) << frame->objectName() << "grown from" << frame->height() << "to"
                              << needed << "pixels high";
            frame->resize(frame->width(), needed);
        }
    }
    const int needed = heightToHold(window, 4);
    if (needed <= window->height())
        return;
    qCDebug(lcLayout) << window->objectName() << "grown from" << window->height() << "to" << needed
                      << "pixels high";
    setClientDimension(window, false, needed);
}

void growWindowBy(QWidget *window, int widthDeltaTwips, int heightDeltaTwips)
{
    // Qt sizes a window by its client area and keeps the frame around it, so
    // growing the client grows the outer size by the same amount.
    setClientDimension(window, true, window->width() + twipsToPixels(widthDeltaTwips));
    setClientDimension(window, false, window->height() + twipsToPixels(heightDeltaTwips));
}

void centreOnScreenOnceFramed(QWidget *window)
{
    auto *timer = new QTimer(window);
    timer->setInterval(10);
    auto tries = std::make_shared<int>(300);
    auto settled = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer, tries, settled] {
        // Asked of the window itself: the widget's own idea of its frame is
        // updated only by a move or resize, and the frame's extents may come
        // after the last of them.
        QWindow *handle = window->windowHandle();
        const QRect frame = handle ? handle->frameGeometry() : QRect();
        if (handle && frame != handle->geometry()) {
            // Framed: centred, and again if the manager still places it
            // elsewhere; done once it stays put.
            QScreen *screen
                = handle->screen() ? handle->screen() : QGuiApplication::primaryScreen();
            const QRect area = screen ? screen->geometry() : QRect();
            const QPoint wanted(area.x() + (area.width() - frame.width()) / 2,
                                area.y() + (area.height() - frame.height()) / 2);
            if (frame.topLeft() == wanted) {
                ++*settled;
            } else {
                *settled = 0;
                handle->setFramePosition(wanted);
            }
        }
        if (*settled >= 5 || --*tries <= 0 || !window->isVisible())
            timer->deleteLater();
    });
    timer->start();
}

void centreOnScreen(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QRect frame = window->frameGeometry();
    // move() places the frame's top-left corner for a top-level window.
    window->move(area.x() + (area.width() - frame.width()) / 2,
                 area.y() + (area.height() - frame.height()) / 2);
}

} // namespace zentora::layout
