// The windows under a desktop's real window manager, on the test's own Xvfb.
// One run brings up one manager, named by ZENTORA_TEST_WM (openbox when it is
// unset); CMake runs the same cases once for each manager of
// ManagedScreen.cpp's table, at scale 1 and at QT_SCALE_FACTOR=2 on a
// 1080-pixel screen (ZENTORA_TEST_SCALE). What only a window manager shows is
// checked from the X server's side: where the frame it draws sits, what the
// dialogs ask it to draw and what it then allows, where the keyboard goes
// when a dialog opens, stacking, maximise and restore, and the end of a
// session of the built program.

#include "BmpWriter.h"
#include "MainHarness.h"
#include "ManagedScreen.h"
#include "ModalDriver.h"
#include "Require.h"
#include "SessionManager.h"
#include "ShownTexts.h"
#include "XProbe.h"
#include "desktop/FontDialog.h"
#include "desktop/Help.h"
#include "desktop/HelpViewer.h"
#include "desktop/JapaneseQt.h"
#include "desktop/Prompts.h"
#include "desktop/StayOnTop.h"
#include "ui/AboutDialog.h"
#include "ui/PlacementDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSizeGrip>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <QWindow>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

using namespace zentora;
using test::X;

namespace {

// The screen in the X server's pixels and Qt's scale over it.
struct ScreenSetup {
    QSize size{1280, 800};
    int scale = 1;
};

xcb_window_t idOf(const QWidget *w)
{
    return xcb_window_t(w->winId());
}

// The frame, once the window manager has drawn it and the window has come
// to rest (it may still be moved once the frame is known).
std::optional<QRect> settledFrame(X &x, xcb_window_t id)
{
    std::optional<QRect> last;
    QElapsedTimer timer;
    timer.start();
    int still = 0;
    while (timer.elapsed() < 5000) {
        QTest::qWait(50);
        const std::optional<QRect> now = x.frameOf(id);
        still = now && now == last ? still + 1 : 0;
        last = now;
        if (still >= 6)
            return now;
    }
    return last;
}

std::optional<QRect> settledFrame(X &x, const QWidget *w)
{
    return settledFrame(x, idOf(w));
}

QString describe(const std::optional<QRect> &r)
{
    return r
        ? QStringLiteral("%1,%2 %3x%4").arg(r->x()).arg(r->y()).arg(r->width()).arg(r->height())
        : QStringLiteral("none");
}

// Within a pixel of Qt's own, which at scale 2 is two of the server's.
bool centredOn(const QRect &frame, QSize screen, int scale)
{
    const int dx = frame.left() - (screen.width() - frame.width()) / 2;
    const int dy = frame.top() - (screen.height() - frame.height()) / 2;
    return qAbs(dx) <= scale && qAbs(dy) <= scale;
}

const QByteArray kSettings = "[System]\nOptionSave=Yes\nWidth=6000\nHeight=3000\n"
                             "[BitMapDB]\n/pics/a.bmp=Alpha,first,1\n/pics/b.bmp=Beta,second,2\n";

// Keys as the X server delivers them (xdotool's XTEST), to the window the
// window manager has given the focus, while the event loop runs.
bool typeKeys(const QStringList &keys)
{
    QProcess xdotool;
    xdotool.start(
        QStringLiteral("xdotool"),
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + keys);
    if (!xdotool.waitForStarted(5000))
        return false;
    const bool ended
        = QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000);
    return ended && xdotool.exitCode() == 0;
}

// The windows the cases open, each as the program opens it: modally, the
// call returning once it has closed, with what it answered.
enum class Window {
    About,
    Entry,
    Choice,
    StopMessage,
    Question,
    ConversionQuestion,
    FileDialog,
    FolderDialog,
    FontDialog,
    ColourDialog
};

QString answerOf(desktop::MessageAnswer a)
{
    return a == desktop::MessageAnswer::Ok ? QStringLiteral("OK") : QStringLiteral("Cancel");
}

// Opens `window` over `owner` (may be none, as on the command line) and
// returns what it answered once it has been closed. The file and folder
// dialogs open in `folder`.
QString runWindow(Window window, QWidget *owner, const QString &folder = QDir::tempPath())
{
    desktop::QtPrompts prompts;
    switch (window) {
    case Window::About: {
        ui::AboutDialog d(owner);
        return d.exec() == QDialog::Accepted ? QStringLiteral("accepted")
                                             : QStringLiteral("rejected");
    }
    case Window::Entry: {
        ui::EntryDialog d(
            prompts, QStringLiteral("/pics/new.bmp"), store::EntryDraft{},
            [](const QString &) { return false; }, [](const store::EntryDraft &) { return true; },
            owner);
        if (d.exec() != QDialog::Accepted)
            return QStringLiteral("rejected");
        return QStringLiteral("saved %1,%2").arg(d.title(), d.comment());
    }
    case Window::Choice: {
        ui::PlacementDialog d(QStringLiteral("/pics/a.bmp"), QStringLiteral("Alpha"), owner);
        if (d.exec() != QDialog::Accepted)
            return QStringLiteral("rejected");
        return d.placement() == store::Placement::Centred ? QStringLiteral("centred")
                                                          : QStringLiteral("tiled");
    }
    case Window::StopMessage:
        return answerOf(prompts.message(QStringLiteral("壁紙の変更に失敗しました。"),
                                        desktop::MessageStyle::StopOk, QStringLiteral("エラー")));
    case Window::Question:
        return answerOf(prompts.message(QStringLiteral("Alpha を抹消してもよろしいですか？"),
                                        desktop::MessageStyle::QuestionOkCancel,
                                        QStringLiteral("確認")));
    case Window::ConversionQuestion:
        return answerOf(prompts.message(
            QStringLiteral("設定ファイル全体を UTF-8 に変換して保存しますか？"),
            desktop::MessageStyle::QuestionOkCancelDefaultCancel, QStringLiteral("確認")));
    case Window::FileDialog:
        return prompts
            .openFile(owner, QStringLiteral("壁紙の登録"),
                      QStringLiteral("壁紙ファイル(*.BMP)|*.BMP|すべてのファイル(*.*)|*.*|"),
                      folder, QStringLiteral("*.BMP"))
            .value_or(QStringLiteral("cancelled"));
    case Window::FolderDialog:
        return prompts.chooseFolder(owner, QStringLiteral("フォルダから探す"), folder)
            .value_or(QStringLiteral("cancelled"));
    case Window::FontDialog:
        return prompts.chooseFont(owner, desktop::FontChoice{}) ? QStringLiteral("chosen")
                                                                : QStringLiteral("cancelled");
    case Window::ColourDialog:
        return prompts.chooseColour(owner, 0) ? QStringLiteral("chosen")
                                              : QStringLiteral("cancelled");
    }
    return {};
}

// Whether the window the manager calls active is `w`'s, or one of its own
// frame windows around it.
bool managerActivated(X &x, const QWidget *w)
{
    return x.activeWindow() == idOf(w) && w->isActiveWindow();
}

} // namespace

Q_DECLARE_METATYPE(Window)

class TestWindowManager : public QObject {
    Q_OBJECT
public:
    TestWindowManager(std::optional<QString> missing, ScreenSetup screen)
        : m_missing(std::move(missing))
        , m_screen(screen)
    {
    }

private slots:
    void initTestCase();
    void restoreAfterMaximise();
    void centredByTheOuterFrame_data();
    void centredByTheOuterFrame();
    void dialogFrames_data();
    void dialogFrames();
    void keysInEveryDialog_data();
    void keysInEveryDialog();
    void neverInvisibleWhileModal_data();
    void neverInvisibleWhileModal();
    void helpAboveAndOnScreen_data();
    void helpAboveAndOnScreen();
    void alwaysOnTop();
    void endOfSessionSaves_data();
    void endOfSessionSaves();
    void keyboardAlone();
    void qtDialogsInJapanese_data();
    void qtDialogsInJapanese();

private:
    [[nodiscard]] int physical(int logical) const { return logical * m_screen.scale; }
    void addWindowRows();

    std::optional<QString> m_missing;
    ScreenSetup m_screen;
    QTranslator m_qtTexts;
    QTemporaryDir m_qtSettings;
};

void TestWindowManager::initTestCase()
{
    ZENTORA_REQUIRE(m_missing);
    ZENTORA_REQUIRE(test::missingProgram(QStringLiteral("xdotool"), QStringLiteral("xdotool")));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->size() * m_screen.scale, m_screen.size);
    // What Qt's file dialog keeps of itself goes to the test's own folder,
    // not the user's settings.
    QVERIFY(m_qtSettings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_qtSettings.path());
    // Qt's own texts in Japanese, as the program has them.
    QVERIFY2(desktop::useJapanese(m_qtTexts),
             "Qt's Japanese translation is not installed (Debian package qt6-translations-l10n)");
    // Up and giving new windows the keyboard (GNOME Shell starts in its
    // overview, which Esc leaves).
    QWidget probe;
    probe.resize(200, 100);
    probe.show();
    for (int i = 0; i < 8 && !QTest::qWaitForWindowActive(&probe, 2500); ++i)
        QVERIFY(typeKeys({QStringLiteral("Escape")}));
    QVERIFY2(probe.isActiveWindow(), "the window manager gives a new window no focus");
}

void TestWindowManager::restoreAfterMaximise()
{
    test::MainHarness h;
    QVERIFY(test::writeFile(h.settingsPath(), kSettings));
    const std::unique_ptr<ui::MainWindow> w = app::runLoadStep(h.ctx);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    X x;
    QVERIFY(settledFrame(x, w.get()));
    const QSize before = w->size();

    // Asked again while it has not taken: xfwm4 drops a request that comes
    // while it is still busy with the new window.
    for (int i = 0; i < 10 && !(w->windowState() & Qt::WindowMaximized); ++i) {
        x.maximise(idOf(w.get()), true);
        (void)QTest::qWaitFor([&] { return bool(w->windowState() & Qt::WindowMaximized); }, 500);
    }
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    QTRY_VERIFY_WITH_TIMEOUT(w->width() > before.width() + 100, 5000);
    // Maximised, the list fills the window.
    QTRY_COMPARE(w->titleList()->height(), w->centralWidget()->height());

    x.maximise(idOf(w.get()), false);
    QTRY_VERIFY_WITH_TIMEOUT(!(w->windowState() & Qt::WindowMaximized), 5000);
    const std::optional<QRect> frame = settledFrame(x, w.get());
    // Back to the size from before, as the window manager sees it too.
    QTRY_COMPARE(w->size(), before);
    QVERIFY(!x.atomNames(idOf(w.get()), "_NET_WM_STATE")
                 .contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")));
    QVERIFY2(frame && frame->width() < m_screen.size.width() / 2, qPrintable(describe(frame)));
    // The client area is exactly the list: whole lines.
    QCOMPARE(w->titleList()->height(), w->titleList()->wholeLineHeight(w->titleList()->height()));
    QCOMPARE(w->centralWidget()->height(), w->titleList()->height());
}

void TestWindowManager::centredByTheOuterFrame_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << "frmMain";
    QTest::newRow("About box") << "frmAbout";
    QTest::newRow("entry dialog") << "frmAddDB";
    QTest::newRow("choice dialog") << "frmChange";
}

void TestWindowManager::centredByTheOuterFrame()
{
    QFETCH(QString, window);
    test::MainHarness h;
    QVERIFY(test::writeFile(h.settingsPath(), kSettings));
    std::unique_ptr<QWidget> w;
    if (window == QLatin1String("frmMain"))
        w = app::runLoadStep(h.ctx);
    else if (window == QLatin1String("frmAbout"))
        w = std::make_unique<ui::AboutDialog>();
    else if (window == QLatin1String("frmAddDB"))
        w = std::make_unique<ui::EntryDialog>(
            h.prompts, QStringLiteral("/pics/new.bmp"), store::EntryDraft{},
            [](const QString &) { return false; }, [](const store::EntryDraft &) { return true; });
    else
        w = std::make_unique<ui::PlacementDialog>(QStringLiteral("/pics/a.bmp"),
                                                  QStringLiteral("Alpha"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    X x;
    const std::optional<QRect> frame = settledFrame(x, w.get());
    QVERIFY2(frame, "the window manager drew no frame");
    QVERIFY2(frame->height() > physical(w->height()), qPrintable(describe(frame)));
    QVERIFY2(centredOn(*frame, m_screen.size, m_screen.scale), qPrintable(describe(frame)));
}

void TestWindowManager::addWindowRows()
{
    QTest::newRow("About box") << Window::About << true;
    QTest::newRow("entry dialog") << Window::Entry << true;
    QTest::newRow("choice dialog") << Window::Choice << true;
    QTest::newRow("message box") << Window::StopMessage << true;
    QTest::newRow("question") << Window::Question << true;
    QTest::newRow("file dialog") << Window::FileDialog << false;
    QTest::newRow("folder dialog") << Window::FolderDialog << false;
    QTest::newRow("font dialog") << Window::FontDialog << false;
    QTest::newRow("colour dialog") << Window::ColourDialog << false;
}

void TestWindowManager::dialogFrames_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<bool>("fixed"); // the design's frame: no window menu, no close box
    addWindowRows();
}

void TestWindowManager::dialogFrames()
{
    QFETCH(Window, window);
    QFETCH(bool, fixed);
    test::MainHarness h;
    QVERIFY(test::writeFile(h.settingsPath(), kSettings));
    const std::unique_ptr<ui::MainWindow> main = app::runLoadStep(h.ctx);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    test::ModalDriver driver(15000);
    driver.then([&](QWidget *w) {
        X x;
        QVERIFY(settledFrame(x, w));
        const xcb_window_t id = idOf(w);
        // What the window asks the manager to draw: border and caption bar,
        // no minimise or maximise box and no resize handle (and for the
        // design's dialogs no menu); and to allow: no minimising, maximising
        // or resizing, Qt's own dialogs included.
        const QList<quint32> hints = x.property(id, "_MOTIF_WM_HINTS");
        QVERIFY(hints.size() >= 3);
        const quint32 flags = hints[0], functions = hints[1], decorations = hints[2];
        QVERIFY2(flags & 2u, "the decorations are not hinted");
        QVERIFY2(flags & 1u, "the functions are not hinted");
        const quint32 border = 1u << 1, resizeHandle = 1u << 2, title = 1u << 3, menu = 1u << 4,
                      minimise = 1u << 5, maximise = 1u << 6;
        QCOMPARE(decorations & (border | title), border | title);
        QCOMPARE(decorations & (1u | minimise | maximise), 0u);
        const quint32 all = 1u, resize = 1u << 1, move = 1u << 2, fMinimise = 1u << 3,
                      fMaximise = 1u << 4;
        QCOMPARE(functions & (all | fMinimise | fMaximise | resize), 0u);
        QVERIFY(functions & move);
        QCOMPARE(decorations & resizeHandle, 0u);
        if (fixed)
            QCOMPARE(decorations & menu, 0u);
        QCOMPARE(w->minimumSize(), w->maximumSize());
        // Nor a grip of its own that seems to offer it.
        for (const QSizeGrip *grip : w->findChildren<QSizeGrip *>())
            QVERIFY2(!grip->isVisible(), qPrintable(grip->parentWidget()->objectName()));
        // A dialog for the manager, over its owner when it has one.
        QVERIFY2(x.atomNames(id, "_NET_WM_WINDOW_TYPE").contains(u"_NET_WM_WINDOW_TYPE_DIALOG"),
                 qPrintable(x.atomNames(id, "_NET_WM_WINDOW_TYPE").join(u' ')));
        QVERIFY(!x.property(id, "WM_TRANSIENT_FOR").isEmpty());
        // And what the manager then allows, where it says. Minimising stays
        // allowed under openbox and KWin whatever a window asks (KWin, which
        // goes by the window type alone, also draws a box for it on every
        // dialog that takes the keyboard, as on its own desktop's): such a
        // dialog comes back at once (neverInvisibleWhileModal).
        // Maximising, which openbox and KWin allow (and KWin draws a box
        // for) to any window that can be resized, whatever its hints say, is
        // out everywhere: no dialog can be resized.
        const QStringList allowed = x.atomNames(id, "_NET_WM_ALLOWED_ACTIONS");
        for (const char *action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                   "_NET_WM_ACTION_RESIZE"})
            QVERIFY2(!allowed.contains(QLatin1String(action)),
                     qPrintable(QLatin1String(action) + u' ' + allowed.join(u' ')));
        test::closeModals();
    });
    runWindow(window, main.get());
    QVERIFY(driver.finished());
}

void TestWindowManager::keysInEveryDialog_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<bool>("owned"); // over the main window; else as from the command line
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("answer");
    const QStringList enter{QStringLiteral("Return")};
    const QStringList escape{QStringLiteral("Escape")};
    QTest::newRow("choice, Enter") << Window::Choice << true << enter << "centred";
    QTest::newRow("choice, keypad Enter")
        << Window::Choice << true << QStringList{QStringLiteral("KP_Enter")} << "centred";
    QTest::newRow("choice, Enter, command line") << Window::Choice << false << enter << "centred";
    QTest::newRow("choice, Esc") << Window::Choice << true << escape << "rejected";
    QTest::newRow("choice, Esc, command line") << Window::Choice << false << escape << "rejected";
    QTest::newRow("choice, Down Enter")
        << Window::Choice << true << QStringList{QStringLiteral("Down"), QStringLiteral("Return")}
        << "tiled";
    QTest::newRow("choice, Tab Enter: ｷｬﾝｾﾙ")
        << Window::Choice << true
        << QStringList{QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Return")}
        << "rejected";
    QTest::newRow("About, Enter") << Window::About << true << enter << "rejected";
    QTest::newRow("About, Esc") << Window::About << true << escape << "rejected";
    QTest::newRow("entry, Enter alone")
        << Window::Entry << true
        << QStringList{QStringLiteral("a"), QStringLiteral("Return"), QStringLiteral("b"),
                       QStringLiteral("Return"), QStringLiteral("Return")}
        << "saved a,b";
    QTest::newRow("entry, Esc") << Window::Entry << true << escape << "rejected";
    QTest::newRow("message, Enter") << Window::StopMessage << true << enter << "OK";
    QTest::newRow("message, Esc") << Window::StopMessage << true << escape << "OK";
    QTest::newRow("question, Enter") << Window::Question << true << enter << "OK";
    QTest::newRow("question, Esc") << Window::Question << true << escape << "Cancel";
    QTest::newRow("conversion question, Enter")
        << Window::ConversionQuestion << true << enter << "Cancel";
    QTest::newRow("file dialog, Esc") << Window::FileDialog << true << escape << "cancelled";
    QTest::newRow("folder dialog, Esc") << Window::FolderDialog << true << escape << "cancelled";
    QTest::newRow("font dialog, Esc") << Window::FontDialog << true << escape << "cancelled";
    QTest::newRow("colour dialog, Esc") << Window::ColourDialog << true << escape << "cancelled";
}

void TestWindowManager::keysInEveryDialog()
{
    QFETCH(Window, window);
    QFETCH(bool, owned);
    QFETCH(QStringList, keys);
    QFETCH(QString, answer);
    test::MainHarness h;
    QVERIFY(test::writeFile(h.settingsPath(), kSettings));
    std::unique_ptr<ui::MainWindow> main;
    if (owned) {
        main = app::runLoadStep(h.ctx);
        main->show();
        X x;
        QVERIFY2(QTest::qWaitForWindowActive(main.get()),
                 qPrintable(QStringLiteral("active %1, main %2, state %3")
                                .arg(x.activeWindow())
                                .arg(idOf(main.get()))
                                .arg(x.atomNames(idOf(main.get()), "_NET_WM_STATE").join(u' '))));
    }
    test::ModalDriver driver(15000);
    driver.then([&](QWidget *w) {
        X x;
        // The keyboard is in the dialog as it comes up, without a click: the
        // manager gives it the focus, or the program asks for it.
        QTRY_VERIFY2_WITH_TIMEOUT(
            managerActivated(x, w),
            qPrintable(QStringLiteral("active %1, dialog %2 (Qt: %3), state %4, focus window %5, "
                                      "viewable %6, frame %7")
                           .arg(x.activeWindow())
                           .arg(idOf(w))
                           .arg(w->isActiveWindow())
                           .arg(x.atomNames(idOf(w), "_NET_WM_STATE").join(u' '))
                           .arg(QGuiApplication::focusWindow()
                                    ? QGuiApplication::focusWindow()->winId()
                                    : 0)
                           .arg(x.viewable(idOf(w)))
                           .arg(describe(x.frameOf(idOf(w))))),
            5000);
        if (auto *choice = qobject_cast<ui::PlacementDialog *>(w)) {
            // On 中央に表示, with the focus mark drawn.
            QRadioButton *centred = choice->placementButton(store::Placement::Centred);
            QCOMPARE(QApplication::focusWidget(), centred);
            QStyleOptionButton option;
            option.initFrom(centred);
            QVERIFY(option.state & QStyle::State_HasFocus);
            QVERIFY(option.state & QStyle::State_KeyboardFocusChange);
        }
        QVERIFY(typeKeys(keys));
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
    });
    const QString answered = runWindow(window, main.get());
    QVERIFY(driver.finished());
    QCOMPARE(answered, answer);
}

void TestWindowManager::neverInvisibleWhileModal_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<bool>("owned"); // over the main window; else as from the command line
    QTest::newRow("About box") << Window::About << false;
    QTest::newRow("entry dialog") << Window::Entry << false;
    QTest::newRow("choice dialog") << Window::Choice << false;
    QTest::newRow("message box") << Window::StopMessage << false;
    QTest::newRow("question") << Window::Question << false;
    // Managers that minimise a dialog's owner with it (KWin) leave neither
    // on the screen unless both come back.
    QTest::newRow("choice dialog over the main window") << Window::Choice << true;
    QTest::newRow("file dialog over the main window") << Window::FileDialog << true;
}

void TestWindowManager::neverInvisibleWhileModal()
{
    QFETCH(Window, window);
    QFETCH(bool, owned);
    test::MainHarness h;
    QVERIFY(test::writeFile(h.settingsPath(), kSettings));
    std::unique_ptr<ui::MainWindow> main;
    if (owned) {
        main = app::runLoadStep(h.ctx);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    test::ModalDriver driver(20000);
    driver.then([&](QWidget *w) {
        X x;
        QVERIFY(settledFrame(x, w));
        const xcb_window_t id = idOf(w);
        // Minimised as a pager or a key binding asks it, past the missing
        // button: the program, which waits for this dialog, is back on the
        // screen at once.
        x.iconify(id);
        const auto shown = [&](xcb_window_t which) {
            return x.viewable(which)
                && !x.atomNames(which, "_NET_WM_STATE").contains(u"_NET_WM_STATE_HIDDEN");
        };
        (void)QTest::qWaitFor([&] { return !shown(id); }, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(id), 5000);
        QVERIFY(w->isVisible());
        if (main)
            QTRY_VERIFY_WITH_TIMEOUT(shown(idOf(main.get())), 5000);
        test::closeModals();
    });
    runWindow(window, main.get());
    QVERIFY(driver.finished());
}

void TestWindowManager::helpAboveAndOnScreen_data()
{
    QTest::addColumn<bool>("onTop");
    QTest::newRow("normal") << false;
    QTest::newRow("常に手前に表示") << true;
}

void TestWindowManager::helpAboveAndOnScreen()
{
    QFETCH(bool, onTop);
    test::MainHarness h;
    QVERIFY(test::writeFile(h.settingsPath(), kSettings));
    const QString page = h.dir.filePath(QStringLiteral("help.html"));
    QVERIFY(test::writeFile(page, "<html><body><p>ヘルプ</p></body></html>"));
    const std::unique_ptr<ui::MainWindow> w = app::runLoadStep(h.ctx);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    if (onTop)
        w->action(u"mnuWindowTop")->trigger();
    QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop);
    X x;
    QVERIFY(settledFrame(x, w.get()));

    QVERIFY(w->help()->showContents(page));
    desktop::HelpViewer *viewer = w->help()->viewer();
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    const std::optional<QRect> frame = settledFrame(x, viewer);
    QVERIFY2(frame, "the help has no frame");
    // Above the main window, as the manager stacks them.
    QTRY_VERIFY_WITH_TIMEOUT(
        x.stacking().indexOf(idOf(viewer)) > x.stacking().indexOf(idOf(w.get())), 5000);
    QVERIFY(x.stacking().contains(idOf(w.get())));
    // Wholly inside the part of the screen panels leave free: its close
    // button can be reached.
    const QRect area = x.workArea().value_or(QRect(QPoint(0, 0), m_screen.size));
    QVERIFY2(area.contains(*frame),
             qPrintable(describe(frame) + QStringLiteral(" in ") + describe(area)));
    QVERIFY(viewer->findChild<QWidget *>(QStringLiteral("helpClose"))->isVisible());
    w->help()->close();
}

void TestWindowManager::alwaysOnTop()
{
    test::MainHarness h;
    QVERIFY(test::writeFile(h.settingsPath(), kSettings));
    const std::unique_ptr<ui::MainWindow> w = app::runLoadStep(h.ctx);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    X x;
    QVERIFY(settledFrame(x, w.get()));
    w->action(u"mnuWindowTop")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(
        x.atomNames(idOf(w.get()), "_NET_WM_STATE").contains(u"_NET_WM_STATE_ABOVE"), 5000);
    // Another program's window, activated: it stays below.
    QWidget other;
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(settledFrame(x, &other));
    QTRY_VERIFY_WITH_TIMEOUT(x.stacking().contains(idOf(&other)), 5000);
    QVERIFY(x.stacking().indexOf(idOf(w.get())) > x.stacking().indexOf(idOf(&other)));
    // Back to normal stacking: the other one can come above.
    w->action(u"mnuWindowTop")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(
        !x.atomNames(idOf(w.get()), "_NET_WM_STATE").contains(u"_NET_WM_STATE_ABOVE"), 5000);
    QVERIFY(w->isVisible());
    other.raise();
    other.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(
        x.stacking().indexOf(idOf(w.get())) < x.stacking().indexOf(idOf(&other)), 5000);
}

void TestWindowManager::endOfSessionSaves_data()
{
    // 0 and -1: the session manager ends the session, asking the programs
    // to save their data and state, or their data only.
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("session manager, save data and state") << 0;
    QTest::newRow("session manager, save data") << -1;
}

void TestWindowManager::endOfSessionSaves()
{
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config/zentora/ZENTORA.INI"));
    QVERIFY(test::writeFile(ini, kSettings));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("runtime"))));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "SESSION_MANAGER"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), dir.path());
    std::unique_ptr<test::SessionManager> manager;
    if (signalNumber <= 0) {
        manager = std::make_unique<test::SessionManager>();
        QVERIFY2(manager->isListening(), qPrintable(manager->errorString()));
        env.insert(QStringLiteral("SESSION_MANAGER"), manager->address());
    }

    QProcess program;
    program.setProcessEnvironment(env);
    program.setStandardInputFile(QProcess::nullDevice());
    program.start(QStringLiteral(ZENTORA_BINARY), {});
    QVERIFY(program.waitForStarted(5000));
    // Searched again until it is there: xdotool ends on the X error of a
    // window that goes while it looks (Qt makes and drops some at start).
    QString id;
    QElapsedTimer searching;
    searching.start();
    while (id.isEmpty() && searching.elapsed() < 20000 && program.state() == QProcess::Running) {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--pid"), QString::number(program.processId()),
                      QStringLiteral("--name"), QStringLiteral("^Zentora$")});
        QVERIFY(search.waitForFinished(5000));
        id = QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0);
        if (id.isEmpty())
            QTest::qWait(100);
    }
    QVERIFY2(!id.isEmpty(),
             qPrintable(QStringLiteral("the program's window did not appear: ")
                        + QString::fromLocal8Bit(program.readAllStandardError())));

    // The user makes the window larger.
    X x;
    // Once the program has put it in the middle of the screen.
    QVERIFY(settledFrame(x, id.toUInt()));
    const int width = physical(520);
    // Asked again while it has not taken: the program may still be moving
    // its window to the centre of the screen.
    const auto resized
        = [&] { return x.frameOf(id.toUInt()) && x.frameOf(id.toUInt())->width() >= width; };
    for (int i = 0; i < 10 && !resized(); ++i) {
        x.resize(id.toUInt(), width, physical(330));
        (void)QTest::qWaitFor(resized, 500);
    }
    QVERIFY2(resized(), qPrintable(describe(x.frameOf(id.toUInt()))));
    QTest::qWait(300);
    const QByteArray before = test::readAll(ini);

    if (manager) {
        QTRY_COMPARE_WITH_TIMEOUT(manager->registered(), 1, 5000);
        manager->readOnSave(ini);
        manager->endSession(signalNumber < 0); // save yourself for a shutdown, then die
    } else {
        ::kill(pid_t(program.processId()), signalNumber);
    }
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const std::optional<QString> saved = test::systemValue(ini, QStringLiteral("Width"));
    QVERIFY2(saved && saved->toInt() == 520 * 15,
             qPrintable(QString::fromUtf8(test::readAll(ini))));
    QVERIFY(test::readAll(ini) != before);
    if (manager) {
        // Saved on the save request, before the session manager ended it.
        QCOMPARE(manager->savesDone(), 1);
        QVERIFY2(manager->readWhenSaved() == test::readAll(ini),
                 manager->readWhenSaved().constData());
    }
    // The catalogue's lines are untouched.
    QVERIFY(test::readAll(ini).endsWith(
        "[BitMapDB]\n/pics/a.bmp=Alpha,first,1\n/pics/b.bmp=Beta,second,2\n"));
}

void TestWindowManager::keyboardAlone()
{
    test::MainHarness h;
    QVERIFY(test::writeFile(h.settingsPath(), kSettings));
    const std::unique_ptr<ui::MainWindow> w = app::runLoadStep(h.ctx);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Rows: "(壁紙なし)", "Alpha", "Beta". Nothing is current at first, so
    // the first Down lands on the first row.
    QVERIFY(typeKeys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
    QTRY_COMPARE(h.setter.calls, QStringList{QStringLiteral("/pics/a.bmp|centred")});
    h.prompts.answers = {desktop::MessageAnswer::Ok};
    QVERIFY(typeKeys({QStringLiteral("Delete")}));
    QTRY_COMPARE(h.prompts.messageLines(),
                 QStringList{QStringLiteral("確認|33|Alpha を抹消してもよろしいですか？")});
    QTRY_VERIFY(!test::titlesOf(*w).contains(QStringLiteral("Alpha")));

    // The choice dialog: Alt+T selects 並べて表示, Enter confirms it.
    ui::PlacementDialog choice(QStringLiteral("/pics/a.bmp"), QStringLiteral("Alpha"), w.get());
    choice.show();
    QVERIFY(QTest::qWaitForWindowActive(&choice));
    // Once the manager has done with it (muffin may still hand the focus
    // round its frame just after).
    X x;
    QVERIFY(settledFrame(x, &choice));
    QVERIFY(choice.isActiveWindow());
    QVERIFY(typeKeys({QStringLiteral("alt+t")}));
    QTRY_VERIFY2(
        choice.placementButton(store::Placement::Tiled)->isChecked(),
        qPrintable(QStringLiteral("focus on %1, active %2")
                       .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                        : QStringLiteral("nothing"))
                       .arg(choice.isActiveWindow())));
    QVERIFY(typeKeys({QStringLiteral("Return")}));
    QTRY_VERIFY(!choice.isVisible());
    QCOMPARE(choice.result(), int(QDialog::Accepted));
    QCOMPARE(choice.placement(), store::Placement::Tiled);
}

namespace {

// The rows the views of the dialog show that are the program's words, not
// the user's data: the places of a file dialog's sidebar, the sizes, types
// and dates of its files, the font dialog's styles.
QList<test::ShownText> rowTexts(QWidget *dialog)
{
    QList<test::ShownText> texts;
    const auto add = [&](const QAbstractItemView *view, int column) {
        for (int r = 0; view && r < view->model()->rowCount(view->rootIndex()); ++r)
            texts << test::ShownText{test::whereOf(view), test::shownInRow(view, r, column)};
    };
    add(dialog->findChild<QListView *>(QStringLiteral("sidebar")), 0);
    if (auto *files = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        for (int c = 1; c < 4; ++c)
            add(files, c);
    }
    if (auto *font = qobject_cast<desktop::FontDialog *>(dialog)) {
        // Faces that name their own styles ("Book", "Oblique", "Bold
        // Italic"), and the list and box of the styles of each.
        const QList<QListView *> lists = font->fontChooser()->findChildren<QListView *>();
        QListView *styles = lists.value(1); // family, style, size
        for (const char *family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}) {
            font->fontChooser()->setCurrentFont(QFont(QString::fromLatin1(family)));
            add(styles, 0);
            for (const QLineEdit *edit : font->fontChooser()->findChildren<QLineEdit *>()) {
                if (styles && edit->focusProxy() == styles)
                    texts << test::ShownText{QStringLiteral("style box"), edit->text()};
            }
        }
    }
    return texts;
}

} // namespace

void TestWindowManager::qtDialogsInJapanese_data()
{
    QTest::addColumn<Window>("window");
    // Qt's words, else the design's and data: "Version 1.01", and the one
    // key the design gives both ﾀｲﾄﾙ(&T) and 並べて表示(&T).
    QTest::addColumn<bool>("qtOwn");
    QTest::newRow("file dialog") << Window::FileDialog << true;
    QTest::newRow("folder dialog") << Window::FolderDialog << true;
    QTest::newRow("font dialog") << Window::FontDialog << true;
    QTest::newRow("colour dialog") << Window::ColourDialog << true;
    QTest::newRow("About box") << Window::About << false;
    QTest::newRow("entry dialog") << Window::Entry << false;
    QTest::newRow("choice dialog") << Window::Choice << false;
    QTest::newRow("message box") << Window::StopMessage << false;
}

// The dialogs as the manager frames them, whatever LANG says: in Qt's own
// every word Japanese and each access key on one control only, and in every
// one no label, place, type or date cut off.
void TestWindowManager::qtDialogsInJapanese()
{
    QFETCH(Window, window);
    QFETCH(bool, qtOwn);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("古い壁紙")));
    QVERIFY(test::writeFile(dir.filePath(QStringLiteral("a.bmp")), "BM"));
    QVERIFY(test::writeFile(dir.filePath(QStringLiteral("b.bmp")), QByteArray(3000, 'B')));
    // Names of folders are the user's, in whatever letters; the others are
    // written so in Japanese ("Windows BMP 画像" is shared-mime-info's name).
    QStringList allowed{QStringLiteral("OK"), QStringLiteral("BMP"), QStringLiteral("HTML"),
                        QStringLiteral("Windows"), QStringLiteral("KB")};
    for (const QString &path : {QDir::homePath(), dir.path()})
        allowed += test::latinWords(path, {});
    // The file dialog's sidebar as narrow as Qt keeps it after a user has
    // dragged it so, or after a release that made it so.
    {
        QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
        qt.setValue(
            QStringLiteral("FileDialog/shortcuts"),
            QStringList{QStringLiteral("file:"), QUrl::fromLocalFile(QDir::homePath()).toString()});
        qt.setValue(QStringLiteral("FileDialog/sidebarWidth"), 40);
    }
    test::MainHarness h;
    QVERIFY(test::writeFile(h.settingsPath(), kSettings));
    const std::unique_ptr<ui::MainWindow> main = app::runLoadStep(h.ctx);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));

    QStringList english, keys, cut;
    test::ModalDriver driver(15000);
    driver.then([&](QWidget *modal) {
        X x;
        QVERIFY(settledFrame(x, modal));
        if (auto *files = modal->findChild<QTreeView *>(QStringLiteral("treeView")))
            QTRY_VERIFY(files->model()->rowCount(files->rootIndex()) >= 1);
        QApplication::processEvents();
        for (const test::ShownText &t : test::controlTexts(modal) + rowTexts(modal)) {
            if (qtOwn && !test::latinWords(t.text, allowed).isEmpty())
                english << t.where + QStringLiteral(": ") + t.text;
        }
        if (qtOwn)
            keys = test::accessKeys(modal);
        cut = test::cutOff(modal);
        test::closeModals();
    });
    runWindow(window, main.get(), dir.path());
    QVERIFY(driver.finished());
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
    QStringList once = keys;
    once.removeDuplicates();
    keys.sort();
    QVERIFY2(once.size() == keys.size(), qPrintable(keys.join(u' ')));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
}

int main(int argc, char *argv[])
{
    const QString name = qEnvironmentVariable("ZENTORA_TEST_WM", QStringLiteral("openbox"));
    ScreenSetup screen;
    if (qEnvironmentVariableIntValue("ZENTORA_TEST_SCALE") == 2) {
        screen.size = QSize(1920, 1080);
        screen.scale = 2;
    }
    std::optional<QString> missing
        = test::missingProgram(QStringLiteral("Xvfb"), QStringLiteral("xvfb"));
    const std::optional<test::WindowManagerKind> kind = test::windowManager(name);
    if (!kind) {
        std::fprintf(stderr, "no window manager %s\n", qPrintable(name));
        return 1;
    }
    if (!missing)
        missing = test::missingProgram(kind->program, kind->package);
    std::unique_ptr<test::ManagedScreen> managed;
    if (!missing) {
        managed = std::make_unique<test::ManagedScreen>(*kind, screen.size);
        if (!managed->isReady()) {
            std::fprintf(stderr, "%s\n", qPrintable(managed->errorString()));
            return 1;
        }
        qputenv("DISPLAY", managed->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("SESSION_MANAGER");
        // Qt takes its desktop theme from it, as in that desktop's session.
        if (kind->desktop.isEmpty())
            qunsetenv("XDG_CURRENT_DESKTOP");
        else
            qputenv("XDG_CURRENT_DESKTOP", kind->desktop.toLatin1());
        if (screen.scale != 1)
            qputenv("QT_SCALE_FACTOR", QByteArray::number(screen.scale));
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        TestWindowManager test(std::move(missing), screen);
        status = QTest::qExec(&test, argc, argv);
    }
    if (managed && status != 0)
        std::fprintf(stderr, "--- %s said:\n%s\n", qPrintable(name),
                     managed->log().right(4000).constData());
    return status;
}

#include "tst_windowmanager.moc"
