#pragma once

#include "store/TextFit.h"

#include <QList>

#include <optional>

class QFont;
class QLabel;
class QObject;
class QWidget;

namespace zentora::layout {

// What the adjustment found, in twips; held only for the rest of a window's
// load step.
struct LayoutDeltas {
    int width = 0; // measured width of "H" minus the probe label's width
    int height = 0; // measured height of "H" minus the probe label's height
    int lineHeight = 0; // measured height of "H"
};

// The deltas for a measured "H" (in pixels) against the probe label's design
// size of 165 x 270 twips.
[[nodiscard]] LayoutDeltas deltasForMeasuredH(int widthPixels, int heightPixels);

// The width and line height of a text in a font, in pixels.
[[nodiscard]] QSize textExtent(const QFont &font, const QString &text);
// The same as the store's text fitting takes it.
[[nodiscard]] store::MeasureText measureIn(const QFont &font);

// One value of a control's geometry.
enum class Dimension { Left, Top, Width, Height };

// A control as the adjustment sees it: each value may be missing, and a write
// may be refused. Values are in twips, relative to the control's container.
class AdjustableControl {
public:
    virtual ~AdjustableControl() = default;
    [[nodiscard]] virtual std::optional<int> value(Dimension d) const = 0;
    virtual bool setValue(Dimension d, int twips) = 0; // false = refused, unchanged
};

// Moves every control by the deltas and grows it by them, each of left, top,
// width and height an independent read-add-write: a missing or refused value
// is skipped and the rest go on.
void shiftControls(const QList<AdjustableControl *> &controls, int widthDelta, int heightDelta);

// AdjustableControl over any QObject: a QWidget has the four values (a size
// below zero or that the widget does not take, seen by reading it back, is
// refused); any other object (a menu action) has none.
class WidgetControl final : public AdjustableControl {
public:
    explicit WidgetControl(QObject *object);
    [[nodiscard]] std::optional<int> value(Dimension d) const override;
    bool setValue(Dimension d, int twips) override;

private:
    QWidget *m_widget;
};

// Moves and grows every object of `controls` (design order; non-widgets pass
// through) by the deltas. Controls inside a frame move relative to the frame,
// which moves too.
void shiftObjects(const QList<QObject *> &controls, const LayoutDeltas &deltas);

// Measures "H" in the window's font, then shifts `controls` by the difference
// to the design font. Does not change the window itself.
LayoutDeltas adjustLayoutForFont(QWidget *window, const QList<QObject *> &controls);

// Adds the hidden probe label "H" (lblDummy, 0, 0, 165 x 270 twips) that
// every window carries.
QLabel *addProbeLabel(QWidget *window);

// Grows the window's client area by the deltas (twips): width first, then
// height; the frame stays as it is. A fixed-size window keeps being fixed, at
// the new size.
void growWindowBy(QWidget *window, int widthDeltaTwips, int heightDeltaTwips);

// After the adjustment: a control whose caption is wider than the control
// takes the caption's width, growing away from the edge its text is aligned
// to (both ways for centred text); a frame grows to hold what it holds, and
// the window grows, keeping its controls centred in it, where a control would
// reach beyond it. A wider font then never clips a caption.
void widenToCaptions(QWidget *window, const QList<QObject *> &controls);

// After the adjustment: each frame, then the window, grows down to hold its
// lowest control, with a margin. Every control moves down and grows by the
// height delta while its window or frame grows by it once, so a font much
// taller than the design's would otherwise push the bottom row (the About
// box's OK) past the edge.
void growToHoldControls(QWidget *window);

// Moves the window, frame included, to the centre of its whole screen (the
// window's screen, else the primary one), without resizing it. No clamping:
// a window larger than the screen gets a negative position.
void centreOnScreen(QWidget *window);

// A window manager's frame is known only once the window is mapped: centres
// the shown window again, by its outer frame, as soon as the frame is there
// (polled for three seconds at most; without a window manager there is
// none and the centring done before showing stands).
void centreOnScreenOnceFramed(QWidget *window);

} // namespace zentora::layout
