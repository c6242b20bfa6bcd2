#pragma once

// Checks shared by the dialog tests.

#include "layout/Layout.h"
#include "layout/Twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace zentora::test {

// objectNames of the controls that can take the focus, in the order Tab goes
// round them, starting at `from`. (Qt lets Tab stop only at the selected
// button of an option group; the others are still in the chain, in order.)
inline QStringList tabChain(QWidget *dialog, QWidget *from)
{
    QStringList names;
    QWidget *w = from;
    do {
        if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(dialog) && w->isEnabled()
            && dialog->isAncestorOf(w))
            names << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != from);
    return names;
}

// Every child widget's name and geometry in the dialog, to compare two openings.
inline QStringList snapshot(QWidget *dialog)
{
    QStringList lines;
    lines << QStringLiteral("window %1,%2 %3x%4")
                 .arg(dialog->x())
                 .arg(dialog->y())
                 .arg(dialog->width())
                 .arg(dialog->height());
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        const QRect g = w->geometry();
        lines << QStringLiteral("%1 %2,%3 %4x%5 %6")
                     .arg(w->objectName())
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height())
                     .arg(w->isVisibleTo(dialog));
    }
    return lines;
}

// Shown and active, so that keys go to its focus widget.
inline bool showActive(QDialog *dialog)
{
    dialog->show();
    return QTest::qWaitForWindowActive(dialog);
}

// Whether the frame of the shown dialog sits in the middle of its screen
// (within the pixel that halving may drop).
inline bool isCentred(const QWidget *dialog)
{
    const QRect screen = dialog->screen()->geometry();
    const QRect frame = dialog->frameGeometry();
    const int dx = (frame.left() - screen.left()) - (screen.width() - frame.width()) / 2;
    const int dy = (frame.top() - screen.top()) - (screen.height() - frame.height()) / 2;
    return qAbs(dx) <= 1 && qAbs(dy) <= 1;
}

// The frame the design asks for: caption bar only, fixed size.
inline bool hasFixedCaptionOnlyFrame(const QWidget *dialog)
{
    const Qt::WindowFlags f = dialog->windowFlags();
    const Qt::WindowFlags forbidden = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    return (f & Qt::WindowType_Mask) == Qt::Dialog && (f & Qt::CustomizeWindowHint)
        && (f & Qt::WindowTitleHint) && !(f & forbidden)
        && dialog->minimumSize() == dialog->maximumSize();
}

// The client area the adjustment gives: the design's grown by the deltas,
// wider still where a caption needs it, and taller only by what holds its
// lowest control with the 4-pixel margin (a font so tall that the controls,
// which each grow by the height delta, would reach past the edge).
inline bool followsTheFont(const QWidget *dialog, QSize designTwips, const layout::LayoutDeltas &d)
{
    const QSize client = layout::clientSizeTwips(dialog);
    int lowest = 0;
    for (const QWidget *w : dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isHidden())
            lowest = std::max(lowest, w->geometry().bottom() + 1);
    }
    const int height = std::max(designTwips.height() + d.height, layout::pixelsToTwips(lowest + 4));
    const bool ok = client.height() == height && client.width() >= designTwips.width() + d.width;
    if (!ok)
        qWarning() << "client" << client << "design" << designTwips << "deltas" << d.width
                   << d.height << "lowest control ends at" << lowest << "pixels";
    return ok;
}

// What a wider, narrower or taller font did wrong to a dialog's captions: a
// caption wider than its control, or a control reaching past the right or
// bottom edge of the window or frame it is in. Empty when nothing.
inline QStringList captionProblems(QWidget *dialog)
{
    QStringList problems;
    const auto shown = [dialog](const QWidget *w) { return w->isVisibleTo(dialog); };
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!shown(w) || !w->parentWidget() || w->objectName().isEmpty()
            || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        text.remove(QLatin1Char('&'));
        if (!text.isEmpty() && w->width() < w->fontMetrics().horizontalAdvance(text))
            problems << w->objectName() + QStringLiteral(" is narrower than its caption");
        if (w->geometry().right() >= w->parentWidget()->width())
            problems << w->objectName() + QStringLiteral(" reaches past the right edge of ")
                    + w->parentWidget()->objectName();
        if (w->geometry().bottom() >= w->parentWidget()->height())
            problems << w->objectName() + QStringLiteral(" reaches past the bottom edge of ")
                    + w->parentWidget()->objectName();
    }
    return problems;
}

// Families and sizes a desktop may have as its font, for the rows of the
// tests that follow them.
inline void addDesktopFontRows()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("DejaVu Sans 11") << "DejaVu Sans" << 11;
    QTest::newRow("DejaVu Sans 16") << "DejaVu Sans" << 16;
    QTest::newRow("DejaVu Sans 6 (negative deltas)") << "DejaVu Sans" << 6;
    QTest::newRow("DejaVu Serif 13") << "DejaVu Serif" << 13;
    QTest::newRow("IPAGothic 20") << "IPAGothic" << 20;
}

// The application's font as a desktop would set it, while it lives.
class DesktopFont {
public:
    DesktopFont(const QString &family, int pointSize)
        : m_previous(QApplication::font())
    {
        QFont font(family);
        font.setPointSize(pointSize);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(m_previous); }
    DesktopFont(const DesktopFont &) = delete;
    DesktopFont &operator=(const DesktopFont &) = delete;

private:
    QFont m_previous;
};

inline void keyToFocus(QWidget *window, Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window, key);
}

// The application's font at a size, while it lives: dialogs take it when
// they are built, and adjust their layout to it.
class ApplicationFont {
public:
    explicit ApplicationFont(int pointSize)
        : m_previous(QApplication::font())
    {
        QFont font = m_previous;
        font.setPointSize(pointSize);
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(m_previous); }
    ApplicationFont(const ApplicationFont &) = delete;
    ApplicationFont &operator=(const ApplicationFont &) = delete;

private:
    QFont m_previous;
};

// What the font-metric adjustment gives a window in the application's font:
// "H" measured in it against the design font's.
inline layout::LayoutDeltas applicationFontDeltas()
{
    const QSize h = layout::textExtent(QApplication::font(), QStringLiteral("H"));
    return layout::deltasForMeasuredH(h.width(), h.height());
}

// Point sizes for the rows of the tests that follow the font: a small one
// (controls shrink), a usual one and a large one (controls grow).
inline void addFontSizeRows()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("6 points") << 6;
    QTest::newRow("9 points") << 9;
    QTest::newRow("20 points") << 20;
}

} // namespace zentora::test
