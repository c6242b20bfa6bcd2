#include "layout/Designs.h"
#include "layout/Layout.h"
#include "layout/Twips.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <map>

using namespace zentora;
using namespace zentora::layout;

namespace {

// A control whose values and refusals the test scripts.
class ScriptedControl : public AdjustableControl {
public:
    std::map<Dimension, int> values; // a dimension not here does not exist
    std::map<Dimension, bool> refuses; // writes to these are refused
    std::optional<int> value(Dimension d) const override
    {
        auto it = values.find(d);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
    bool setValue(Dimension d, int twips) override
    {
        if (refuses.count(d) || !values.count(d))
            return false;
        values[d] = twips;
        return true;
    }
    TwipsRect rect() const
    {
        return {values.at(Dimension::Left), values.at(Dimension::Top), values.at(Dimension::Width),
                values.at(Dimension::Height)};
    }
};

ScriptedControl scripted(const TwipsRect &r)
{
    ScriptedControl c;
    c.values = {{Dimension::Left, r.left},
                {Dimension::Top, r.top},
                {Dimension::Width, r.width},
                {Dimension::Height, r.height}};
    return c;
}

} // namespace

Q_DECLARE_METATYPE(zentora::layout::TwipsRect)

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void roundsTwipsToPixels_data();
    void roundsTwipsToPixels();
    void deltasFromTheMeasuredH_data();
    void deltasFromTheMeasuredH();

    void shiftMovesAndGrows_data();
    void shiftMovesAndGrows();
    void refusedValueIsSkippedAndTheRestGoesOn();
    void missingValuesPassThrough();

    void adjustRealWidgets_data();
    void adjustRealWidgets();
    void measuresTheWindowsFont_data();
    void measuresTheWindowsFont();
    void textExtentIsTheFontsAdvanceAndHeight();
    void adjustSkipsSizesTheWidgetRefuses();
    void adjustLeavesActionsAndPlainObjectsAlone();

    void growsTheClientArea();
    void growKeepsAFixedWindowFixed();
    void centresOnTheScreen_data();
    void centresOnTheScreen();

    void dialogCaptionLabelsEndAtTheSameEdge();
    void frameChildrenFitInsideTheirFrame();
};

void TestLayout::roundsTwipsToPixels_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("one pixel") << 15 << 1;
    QTest::newRow("below half") << 7 << 0;
    QTest::newRow("half rounds up") << 8 << 1;
    QTest::newRow("design width") << 5775 << 385;
    QTest::newRow("negative below half") << -7 << 0;
    QTest::newRow("negative half") << -8 << -1;
    QTest::newRow("negative delta") << -45 << -3;
}

void TestLayout::roundsTwipsToPixels()
{
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(twipsToPixels(twips), pixels);
}

void TestLayout::deltasFromTheMeasuredH_data()
{
    QTest::addColumn<QSize>("measured");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("lineHeight");
    QTest::newRow("design font") << QSize(11, 18) << 0 << 0 << 270;
    QTest::newRow("wider and taller") << QSize(13, 21) << 30 << 45 << 315;
    QTest::newRow("smaller") << QSize(9, 14) << -30 << -60 << 210;
}

void TestLayout::deltasFromTheMeasuredH()
{
    QFETCH(QSize, measured);
    const LayoutDeltas d = deltasForMeasuredH(measured.width(), measured.height());
    QTEST(d.width, "width");
    QTEST(d.height, "height");
    QTEST(d.lineHeight, "lineHeight");
}

void TestLayout::shiftMovesAndGrows_data()
{
    QTest::addColumn<int>("dw");
    QTest::addColumn<int>("dh");
    QTest::addColumn<TwipsRect>("expected");
    // Design rect 1140, 660, 4155, 405 in every row.
    QTest::newRow("zero deltas") << 0 << 0 << TwipsRect{1140, 660, 4155, 405};
    QTest::newRow("wider font") << 30 << 45 << TwipsRect{1170, 705, 4185, 450};
    QTest::newRow("smaller font") << -30 << -45 << TwipsRect{1110, 615, 4125, 360};
}

void TestLayout::shiftMovesAndGrows()
{
    QFETCH(int, dw);
    QFETCH(int, dh);
    QFETCH(TwipsRect, expected);
    ScriptedControl a = scripted({1140, 660, 4155, 405});
    ScriptedControl b = scripted({1140, 660, 4155, 405});
    shiftControls({&a, &b}, dw, dh);
    QCOMPARE(a.rect(), expected);
    QCOMPARE(b.rect(), expected);
}

void TestLayout::refusedValueIsSkippedAndTheRestGoesOn()
{
    ScriptedControl refusesWidth = scripted({60, 240, 1035, 270});
    refusesWidth.refuses[Dimension::Width] = true;
    ScriptedControl refusesLeft = scripted({60, 240, 1035, 270});
    refusesLeft.refuses[Dimension::Left] = true;
    ScriptedControl after = scripted({0, 0, 165, 270});

    shiftControls({&refusesWidth, &refusesLeft, &after}, 30, 45);

    QCOMPARE(refusesWidth.rect(), (TwipsRect{90, 285, 1035, 315}));
    QCOMPARE(refusesLeft.rect(), (TwipsRect{60, 285, 1065, 315}));
    QCOMPARE(after.rect(), (TwipsRect{30, 45, 195, 315}));
}

void TestLayout::missingValuesPassThrough()
{
    ScriptedControl menuItem; // none of the four
    ScriptedControl hook; // a position, no size
    hook.values = {{Dimension::Left, 0}, {Dimension::Top, 0}};
    ScriptedControl label = scripted({0, 0, 165, 270});

    shiftControls({&menuItem, &hook, nullptr, &label}, 30, 45);

    QVERIFY(menuItem.values.empty());
    QCOMPARE(hook.values.size(), size_t(2));
    QCOMPARE(hook.values[Dimension::Left], 30);
    QCOMPARE(hook.values[Dimension::Top], 45);
    QCOMPARE(label.rect(), (TwipsRect{30, 45, 195, 315}));
}

void TestLayout::adjustRealWidgets_data()
{
    QTest::addColumn<int>("charWidth");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("dw");
    QTest::addColumn<int>("dh");
    QTest::newRow("design font") << 11 << 18 << 0 << 0;
    QTest::newRow("2 x 3 pixels larger") << 13 << 21 << 30 << 45;
    QTest::newRow("2 x 3 pixels smaller") << 9 << 15 << -30 << -45;
}

void TestLayout::adjustRealWidgets()
{
    QFETCH(int, charWidth);
    QFETCH(int, height);
    QFETCH(int, dw);
    QFETCH(int, dh);

    QWidget window;
    setClientSizeTwips(&window, 5670, 2565);
    QLabel *probe = addProbeLabel(&window);
    auto *label = new QLabel(QStringLiteral("ﾌｧｲﾙ名:"), &window);
    placeTwips(label, {60, 240, 1035, 270});
    auto *frame = new QGroupBox(QStringLiteral("表示位置(&L)"), &window);
    placeTwips(frame, {1140, 1200, 2415, 1215});
    auto *option = new QRadioButton(QStringLiteral("中央に表示(&C)"), frame);
    placeTwips(option, {300, 420, 1875, 315});
    const QPoint optionInWindow = option->mapTo(&window, QPoint(0, 0));

    const LayoutDeltas d = deltasForMeasuredH(charWidth, height);
    shiftObjects({probe, label, frame, option}, d);

    QCOMPARE(d.width, dw);
    QCOMPARE(d.height, dh);
    QCOMPARE(d.lineHeight, height * 15);
    QCOMPARE(geometryTwips(probe), (TwipsRect{0 + dw, 0 + dh, 165 + dw, 270 + dh}));
    QCOMPARE(geometryTwips(label), (TwipsRect{60 + dw, 240 + dh, 1035 + dw, 270 + dh}));
    QCOMPARE(geometryTwips(frame), (TwipsRect{1140 + dw, 1200 + dh, 2415 + dw, 1215 + dh}));
    QCOMPARE(geometryTwips(option), (TwipsRect{300 + dw, 420 + dh, 1875 + dw, 315 + dh}));
    // The frame moved, and the option moved within it: displaced twice.
    const QPoint shift = option->mapTo(&window, QPoint(0, 0)) - optionInWindow;
    QCOMPARE(pixelsToTwips(shift.x()), 2 * dw);
    QCOMPARE(pixelsToTwips(shift.y()), 2 * dh);
    // The window itself is left alone.
    QCOMPARE(clientSizeTwips(&window), QSize(5670, 2565));
}

// "H" is measured in the window's own font: a larger font moves the controls
// further, by what that font measures.
void TestLayout::measuresTheWindowsFont_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("9 points") << 9;
    QTest::newRow("24 points") << 24;
}

void TestLayout::measuresTheWindowsFont()
{
    QFETCH(int, pointSize);
    QWidget window;
    QFont font = window.font();
    font.setPointSize(pointSize);
    window.setFont(font);
    auto *label = new QLabel(&window);
    placeTwips(label, {60, 240, 1035, 270});

    const LayoutDeltas d = adjustLayoutForFont(&window, {label});

    const QFontMetrics metrics(font);
    QCOMPARE(d.width, metrics.horizontalAdvance(QLatin1Char('H')) * 15 - 165);
    QCOMPARE(d.lineHeight, metrics.height() * 15);
    QCOMPARE(geometryTwips(label),
             (TwipsRect{60 + d.width, 240 + d.height, 1035 + d.width, 270 + d.height}));
    QCOMPARE(textExtent(font, QStringLiteral("HHH")).width(),
             metrics.horizontalAdvance(QStringLiteral("HHH")));
}

void TestLayout::textExtentIsTheFontsAdvanceAndHeight()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    const QSize one = textExtent(font, QStringLiteral("H"));
    const QSize three = textExtent(font, QStringLiteral("HHH"));
    const QSize none = textExtent(font, QString());
    QVERIFY(one.width() > 0);
    QCOMPARE(three.width(), 3 * one.width());
    QCOMPARE(none.width(), 0);
    QCOMPARE(one.height(), QFontMetrics(font).height());
    QCOMPARE(none.height(), one.height());
    // The store's text fitting measures the same way.
    QCOMPARE(measureIn(font)(QStringLiteral("HHH")), three);

    font.setPointSize(24);
    QVERIFY(textExtent(font, QStringLiteral("H")).width() > one.width());
}

void TestLayout::adjustSkipsSizesTheWidgetRefuses()
{
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("OK"), &window);
    placeTwips(button, {1320, 2100, 1305, 435});
    // Shrinks by one pixel at most: the wanted -2 is refused whole, not bent to -1.
    button->setMinimumSize(button->size() - QSize(1, 1));
    auto *thin = new QLabel(&window);
    placeTwips(thin, {300, 300, 15, 30}); // would go below zero
    auto *after = new QLineEdit(&window);
    placeTwips(after, {1140, 660, 4155, 405});

    shiftObjects({button, thin, after}, deltasForMeasuredH(9, 15)); // -30 x -45 twips

    QCOMPARE(geometryTwips(button), (TwipsRect{1290, 2055, 1305, 435}));
    QCOMPARE(geometryTwips(thin), (TwipsRect{270, 255, 15, 30}));
    QCOMPARE(geometryTwips(after), (TwipsRect{1110, 615, 4125, 360}));
}

void TestLayout::adjustLeavesActionsAndPlainObjectsAlone()
{
    QWidget window;
    auto *action = new QAction(QStringLiteral("壁紙の登録(&A)"), &window);
    action->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    action->setCheckable(true);
    QObject plain(&window);
    plain.setObjectName(QStringLiteral("plain"));
    auto *list = new QWidget(&window);
    placeTwips(list, {0, 0, 5775, 2730});

    shiftObjects({action, &plain, list}, deltasForMeasuredH(13, 21));

    QCOMPARE(action->text(), QStringLiteral("壁紙の登録(&A)"));
    QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    QVERIFY(!action->isChecked());
    QVERIFY(action->isEnabled());
    QCOMPARE(plain.objectName(), QStringLiteral("plain"));
    QCOMPARE(geometryTwips(list), (TwipsRect{30, 45, 5805, 2775}));
}

void TestLayout::growsTheClientArea()
{
    QWidget window;
    setClientSizeTwips(&window, 3885, 2685);
    growWindowBy(&window, 30, 45);
    QCOMPARE(clientSizeTwips(&window), QSize(3915, 2730));
    growWindowBy(&window, -60, -90);
    QCOMPARE(clientSizeTwips(&window), QSize(3855, 2640));
}

void TestLayout::growKeepsAFixedWindowFixed()
{
    QWidget window;
    window.setFixedSize(twipsToPixels(6735), twipsToPixels(3450));
    growWindowBy(&window, 30, 45);
    QCOMPARE(clientSizeTwips(&window), QSize(6765, 3495));
    QCOMPARE(window.minimumSize(), window.maximumSize());
}

void TestLayout::centresOnTheScreen_data()
{
    QTest::addColumn<QSize>("clientTwips");
    QTest::newRow("dialog") << QSize(5670, 2565);
    QTest::newRow("wider and taller than the screen") << QSize(0, 0);
}

void TestLayout::centresOnTheScreen()
{
    QFETCH(QSize, clientTwips);
    QWidget window;
    const QRect screen = window.screen()->geometry();
    QSize size = clientTwips.isEmpty()
        ? screen.size() + QSize(200, 100)
        : QSize(twipsToPixels(clientTwips.width()), twipsToPixels(clientTwips.height()));
    window.resize(size);
    // The frame is only known once the window is shown.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    centreOnScreen(&window);

    const QRect frame = window.frameGeometry();
    QCOMPARE(window.size(), size);
    QCOMPARE(frame.left() - screen.left(), (screen.width() - frame.width()) / 2);
    QCOMPARE(frame.top() - screen.top(), (screen.height() - frame.height()) / 2);
    if (clientTwips.isEmpty())
        QVERIFY(frame.left() < screen.left() && frame.top() < screen.top());
}

void TestLayout::dialogCaptionLabelsEndAtTheSameEdge()
{
    using namespace design;
    for (const ControlDesign *c :
         {&addDb::Label1, &addDb::Label2, &addDb::lblComment, &change::Label1, &change::Label2}) {
        QCOMPARE(c->rect.left + c->rect.width, 1095);
        QCOMPARE(c->align, Align::Right);
    }
}

void TestLayout::frameChildrenFitInsideTheirFrame()
{
    using namespace design;
    for (const WindowDesign &w : {addDb::kWindow, change::kWindow}) {
        for (const ControlDesign &c : w.controls) {
            if (!c.frame)
                continue;
            const auto frame
                = std::find_if(w.controls.begin(), w.controls.end(), [&](const ControlDesign &f) {
                      return qstrcmp(f.name, c.frame) == 0;
                  });
            QVERIFY2(frame != w.controls.end(), c.name);
            QCOMPARE(frame->kind, Kind::Frame);
            QVERIFY2(c.rect.left + c.rect.width <= frame->rect.width, c.name);
            QVERIFY2(c.rect.top + c.rect.height <= frame->rect.height, c.name);
        }
    }
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
