#include "desktop/StayOnTop.h"

#include "ManagedScreen.h"
#include "Require.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

using namespace zentora;

// Always-on-top on a real X server under a real window manager (openbox):
// the state the manager is asked for, and then shows, is
// _NET_WM_STATE_ABOVE on the window, which stays where it was.
class TestStayOnTopX11 : public QObject {
    Q_OBJECT
public:
    explicit TestStayOnTopX11(std::optional<QString> missing)
        : m_missing(std::move(missing))
    {
    }

private slots:
    void initTestCase();
    void toggle_data();
    void toggle();
    void askingTwiceChangesNothing();

private:
    bool hasAboveState(QWidget *window);
    std::optional<QString> m_missing;
};

namespace {

// Every window (and each one re-created for a new stacking hint) waits for the
// manager to map it; on a loaded machine that can take well over Qt's default.
constexpr int kManagerMs = 30000;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t result = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return result;
}

} // namespace

void TestStayOnTopX11::initTestCase()
{
    ZENTORA_REQUIRE(m_missing);
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The manager takes windows: on a loaded machine the first one may take
    // a while.
    QWidget probe;
    probe.resize(100, 50);
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe, kManagerMs));
}

bool TestStayOnTopX11::hasAboveState(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t above = atom(c, "_NET_WM_STATE_ABOVE");
    const auto id = xcb_window_t(window->windowHandle()->winId());
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 32), nullptr);
    bool found = false;
    if (r) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
        const int n = xcb_get_property_value_length(r) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < n; ++i)
            found = found || atoms[i] == above;
        std::free(r);
    }
    return found;
}

void TestStayOnTopX11::toggle_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown window") << true;
    QTest::newRow("hidden window") << false;
}

void TestStayOnTopX11::toggle()
{
    QFETCH(bool, shown);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Zentora"));
    window.resize(240, 180);
    window.move(130, 150);
    if (shown) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kManagerMs));
    }

    desktop::setStaysOnTop(&window, true);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(window.isVisible(), shown);
    QCOMPARE(window.windowTitle(), QStringLiteral("Zentora"));
    if (shown) {
        QVERIFY(QTest::qWaitForWindowExposed(&window, kManagerMs));
        QTRY_VERIFY_WITH_TIMEOUT(hasAboveState(&window), kManagerMs);
        QCOMPARE(window.pos(), QPoint(130, 150));
        QCOMPARE(window.size(), QSize(240, 180));
    }

    desktop::setStaysOnTop(&window, false);
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(window.isVisible(), shown);
    if (shown) {
        QVERIFY(QTest::qWaitForWindowExposed(&window, kManagerMs));
        QTRY_VERIFY_WITH_TIMEOUT(!hasAboveState(&window), kManagerMs);
        QCOMPARE(window.pos(), QPoint(130, 150));
    } else {
        // Shown later, it comes up where it was put, in normal stacking.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kManagerMs));
        QVERIFY(!hasAboveState(&window));
        QCOMPARE(window.pos(), QPoint(130, 150));
    }
}

void TestStayOnTopX11::askingTwiceChangesNothing()
{
    QWidget window;
    window.resize(200, 100);
    window.move(60, 70);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kManagerMs));

    desktop::setStaysOnTop(&window, true);
    QVERIFY(QTest::qWaitForWindowExposed(&window, kManagerMs));
    const WId native = window.winId();
    desktop::setStaysOnTop(&window, true); // already on top: the window is not re-created
    QCOMPARE(window.winId(), native);
    QVERIFY(window.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(hasAboveState(&window), kManagerMs);
    QCOMPARE(window.pos(), QPoint(60, 70));
}

int main(int argc, char *argv[])
{
    // Without Xvfb the test case skips, saying why; it runs on the offscreen
    // platform only to report that.
    std::optional<QString> missing
        = test::missingProgram(QStringLiteral("Xvfb"), QStringLiteral("xvfb"));
    if (!missing)
        missing = test::missingProgram(QStringLiteral("openbox"), QStringLiteral("openbox"));
    std::unique_ptr<test::ManagedScreen> screen;
    if (!missing) {
        screen = std::make_unique<test::ManagedScreen>(*test::windowManager(u"openbox"_qs),
                                                       QSize(1024, 768));
        if (!screen->isReady()) {
            std::fprintf(stderr, "%s\n", qPrintable(screen->errorString()));
            return 1;
        }
        qputenv("DISPLAY", screen->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    TestStayOnTopX11 test(std::move(missing));
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stayontop_x11.moc"
