// The windows under a real window manager: openbox on the test's own Xvfb.
// What only a window manager shows is checked from the X server's side:
// where the frame it draws sits, what the dialogs ask it to draw, what it
// does on maximise and restore, and the end of a session of the built
// program.

#include "BmpWriter.h"
#include "MainHarness.h"
#include "Require.h"
#include "SessionManager.h"
#include "XvfbServer.h"
#include "ui/AboutDialog.h"
#include "ui/PlacementDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace zentora;

namespace {

const QSize kScreen(1280, 800);

// A connection of the test's own, apart from Qt's.
class X final {
public:
    X()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~X() { xcb_disconnect(m_c); }
    [[nodiscard]] xcb_window_t root() const { return m_root; }
    X(const X &) = delete;
    X &operator=(const X &) = delete;

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    QList<quint32> property(xcb_window_t w, const char *name)
    {
        QList<quint32> values;
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr);
        if (r && r->format == 32) {
            const auto *v = static_cast<const quint32 *>(xcb_get_property_value(r));
            for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
                values << v[i];
        }
        std::free(r);
        return values;
    }
    QString atomName(xcb_atom_t a)
    {
        xcb_get_atom_name_reply_t *r
            = xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, a), nullptr);
        const QString name = r
            ? QString::fromLatin1(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r))
            : QString();
        std::free(r);
        return name;
    }
    QStringList atomNames(xcb_window_t w, const char *name)
    {
        QStringList names;
        for (quint32 a : property(w, name))
            names << atomName(a);
        return names;
    }
    // The frame the window manager draws around `w`, on the screen.
    std::optional<QRect> frameOf(xcb_window_t w)
    {
        const QList<quint32> extents = property(w, "_NET_FRAME_EXTENTS");
        xcb_get_geometry_reply_t *g
            = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        xcb_translate_coordinates_reply_t *t = xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr);
        std::optional<QRect> frame;
        if (extents.size() == 4 && g && t)
            frame = QRect(t->dst_x - int(extents[0]), t->dst_y - int(extents[2]),
                          g->width + int(extents[0] + extents[1]),
                          g->height + int(extents[2] + extents[3]));
        std::free(g);
        std::free(t);
        return frame;
    }
    // As wmctrl -b add/remove,maximized_vert,maximized_horz does it.
    void maximise(xcb_window_t w, bool on)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom("_NET_WM_STATE");
        e.data.data32[0] = on ? 1 : 0;
        e.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
        e.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        e.data.data32[3] = 1;
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&e));
        xcb_flush(m_c);
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root;
};

xcb_window_t idOf(const QWidget *w)
{
    return xcb_window_t(w->winId());
}

// The frame, once the window manager has drawn it and the window has come
// to rest (it may still be moved once the frame is known).
std::optional<QRect> settledFrame(X &x, const QWidget *w)
{
    std::optional<QRect> last;
    QElapsedTimer timer;
    timer.start();
    int still = 0;
    while (timer.elapsed() < 5000) {
        QTest::qWait(50);
        const std::optional<QRect> now = x.frameOf(idOf(w));
        still = now && now == last ? still + 1 : 0;
        last = now;
        if (still >= 6)
            return now;
    }
    return last;
}

QString describe(const std::optional<QRect> &r)
{
    return r
        ? QStringLiteral("%1,%2 %3x%4").arg(r->x()).arg(r->y()).arg(r->width()).arg(r->height())
        : QStringLiteral("none");
}

bool centredOnScreen(const QRect &frame)
{
    const int dx = frame.left() - (kScreen.width() - frame.width()) / 2;
    const int dy = frame.top() - (kScreen.height() - frame.height()) / 2;
    return qAbs(dx) <= 1 && qAbs(dy) <= 1;
}

const QByteArray kSettings = "[System]\nOptionSave=Yes\nWidth=6000\nHeight=3000\n"
                             "[BitMapDB]\n/pics/a.bmp=Alpha,first,1\n/pics/b.bmp=Beta,second,2\n";

} // namespace

class TestWindowManager : public QObject {
    Q_OBJECT
public:
    explicit TestWindowManager(std::optional<QString> missing)
        : m_missing(std::move(missing))
    {
    }

private slots:
    void initTestCase();
    void restoreAfterMaximise();
    void centredByTheOuterFrame_data();
    void centredByTheOuterFrame();
    void dialogFrames_data();
    void dialogFrames();
    void endOfSessionSaves_data();
    void endOfSessionSaves();
    void keyboardAlone();

private:
    std::optional<QString> m_missing;
};

void TestWindowManager::initTestCase()
{
    ZENTORA_REQUIRE(m_missing);
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->size(), kScreen);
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

    x.maximise(idOf(w.get()), true);
    QTRY_VERIFY_WITH_TIMEOUT(w->windowState() & Qt::WindowMaximized, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(w->width() > before.width() + 200, 5000);
    // Maximised, the list fills the window.
    QTRY_COMPARE(w->titleList()->height(), w->centralWidget()->height());

    x.maximise(idOf(w.get()), false);
    QTRY_VERIFY_WITH_TIMEOUT(!(w->windowState() & Qt::WindowMaximized), 5000);
    const std::optional<QRect> frame = settledFrame(x, w.get());
    // Back to the size from before, as the window manager sees it too.
    QCOMPARE(w->size(), before);
    QVERIFY(!x.atomNames(idOf(w.get()), "_NET_WM_STATE")
                 .contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")));
    QVERIFY2(frame && frame->width() < kScreen.width() / 2, qPrintable(describe(frame)));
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
            h.prompts, QStringLiteral("/pics/new.bmp"), ui::EntryFields{},
            [](const QString &) { return false; }, [](const ui::EntryFields &) { return true; });
    else
        w = std::make_unique<ui::PlacementDialog>(QStringLiteral("/pics/a.bmp"),
                                                  QStringLiteral("Alpha"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    X x;
    const std::optional<QRect> frame = settledFrame(x, w.get());
    QVERIFY2(frame, "the window manager drew no frame");
    QVERIFY2(frame->height() > w->height(), qPrintable(describe(frame)));
    QVERIFY2(centredOnScreen(*frame), qPrintable(describe(frame)));
}

void TestWindowManager::dialogFrames_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("About box") << "frmAbout";
    QTest::newRow("entry dialog") << "frmAddDB";
    QTest::newRow("choice dialog") << "frmChange";
}

void TestWindowManager::dialogFrames()
{
    QFETCH(QString, window);
    test::RecordingPrompts prompts;
    std::unique_ptr<QWidget> w;
    if (window == QLatin1String("frmAbout"))
        w = std::make_unique<ui::AboutDialog>();
    else if (window == QLatin1String("frmAddDB"))
        w = std::make_unique<ui::EntryDialog>(
            prompts, QStringLiteral("/pics/new.bmp"), ui::EntryFields{},
            [](const QString &) { return false; }, [](const ui::EntryFields &) { return true; });
    else
        w = std::make_unique<ui::PlacementDialog>(QStringLiteral("/pics/a.bmp"),
                                                  QStringLiteral("Alpha"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    X x;
    QVERIFY(settledFrame(x, w.get()));
    // What the dialog asks the window manager to draw: border and caption
    // bar, no menu, no minimise or maximise box; and to allow: moving only.
    const QList<quint32> hints = x.property(idOf(w.get()), "_MOTIF_WM_HINTS");
    QVERIFY(hints.size() >= 3);
    const quint32 flags = hints[0], functions = hints[1], decorations = hints[2];
    QVERIFY2(flags & 2u, "the decorations are not hinted");
    const quint32 border = 1u << 1, resizeHandle = 1u << 2, title = 1u << 3, menu = 1u << 4,
                  minimise = 1u << 5, maximise = 1u << 6;
    QCOMPARE(decorations & (border | title), border | title);
    QCOMPARE(decorations & (1u | resizeHandle | menu | minimise | maximise), 0u);
    QVERIFY(flags & 1u);
    const quint32 all = 1u, resize = 1u << 1, move = 1u << 2, fMinimise = 1u << 3,
                  fMaximise = 1u << 4, close = 1u << 5;
    QCOMPARE(functions & (all | resize | fMinimise | fMaximise | close), 0u);
    QVERIFY(functions & move);
    // And what openbox then allows: neither resizing nor maximising.
    const QStringList allowed = x.atomNames(idOf(w.get()), "_NET_WM_ALLOWED_ACTIONS");
    QVERIFY2(allowed.contains(QStringLiteral("_NET_WM_ACTION_MOVE")),
             qPrintable(allowed.join(u' ')));
    for (const char *action :
         {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        QVERIFY2(!allowed.contains(QLatin1String(action)), action);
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
    ZENTORA_REQUIRE(test::missingProgram(QStringLiteral("xdotool"), QStringLiteral("xdotool")));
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
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"),
                  QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(program.processId()), QStringLiteral("--name"),
                  QStringLiteral("^Zentora$")});
    QVERIFY(search.waitForFinished(20000));
    const QString id = QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0);
    QVERIFY2(!id.isEmpty(), "the program's window did not appear");

    // The user makes the window larger.
    X x;
    QTest::qWait(300);
    QProcess::execute(
        QStringLiteral("xdotool"),
        {QStringLiteral("windowsize"), id, QStringLiteral("520"), QStringLiteral("330")});
    QTRY_VERIFY_WITH_TIMEOUT(x.frameOf(id.toUInt()) && x.frameOf(id.toUInt())->width() > 500, 5000);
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
    const std::optional<QString> width = test::systemValue(ini, QStringLiteral("Width"));
    QVERIFY2(width && width->toInt() == 520 * 15,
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

// Keys as the X server delivers them (xdotool's XTEST), to the window the
// window manager has given the focus, while the event loop runs.
static bool typeKeys(const QStringList &keys)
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

void TestWindowManager::keyboardAlone()
{
    ZENTORA_REQUIRE(test::missingProgram(QStringLiteral("xdotool"), QStringLiteral("xdotool")));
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
    QVERIFY(typeKeys({QStringLiteral("alt+t")}));
    QTRY_VERIFY(choice.placementButton(store::Placement::Tiled)->isChecked());
    QVERIFY(typeKeys({QStringLiteral("Return")}));
    QTRY_VERIFY(!choice.isVisible());
    QCOMPARE(choice.result(), int(QDialog::Accepted));
    QCOMPARE(choice.placement(), store::Placement::Tiled);
}

int main(int argc, char *argv[])
{
    std::optional<QString> missing
        = test::missingProgram(QStringLiteral("Xvfb"), QStringLiteral("xvfb"));
    if (!missing)
        missing = test::missingProgram(QStringLiteral("openbox"), QStringLiteral("openbox"));
    std::optional<XvfbServer> server;
    QTemporaryDir home;
    QProcess openbox;
    if (!missing) {
        server.emplace(kScreen);
        if (!server->isRunning()) {
            std::fprintf(stderr, "Xvfb: %s\n", qPrintable(server->errorString()));
            return 1;
        }
        qputenv("DISPLAY", server->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("SESSION_MANAGER");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        openbox.setProcessEnvironment(env);
        openbox.setStandardInputFile(QProcess::nullDevice());
        openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!openbox.waitForStarted(5000)) {
            std::fprintf(stderr, "openbox did not start\n");
            return 1;
        }
        // Managing the screen once its start is through: the check window
        // comes early in it, before openbox takes new windows, and the
        // showing-desktop state among the last of the root's properties.
        QElapsedTimer t;
        t.start();
        bool managed = false;
        while (!managed && t.elapsed() < 10000) {
            X x;
            managed = !x.property(x.root(), "_NET_SUPPORTING_WM_CHECK").isEmpty()
                && x.property(x.root(), "_NET_SHOWING_DESKTOP").size() == 1;
            if (!managed)
                QThread::msleep(50);
        }
        if (!managed) {
            std::fprintf(stderr, "openbox does not manage the screen\n");
            return 1;
        }
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        TestWindowManager test(std::move(missing));
        status = QTest::qExec(&test, argc, argv);
    }
    if (openbox.state() != QProcess::NotRunning) {
        openbox.terminate();
        if (!openbox.waitForFinished(3000))
            openbox.kill();
        openbox.waitForFinished(3000);
    }
    return status;
}

#include "tst_windowmanager.moc"
