// The built program in the Wayland sessions users run, each for real and
// headless as an unprivileged user with its own buses: GNOME Shell (a
// virtual monitor), Plasma (kwin_wayland's virtual output, plasmashell) and
// sway (its headless backend). Each row runs the program in one of them,
// through the session's Xwayland or as a Wayland client of its own. Where
// the program chooses by itself (GNOME and Plasma: Xwayland, which lets it
// place its windows; sway: Wayland) no platform is given; the other form is
// the one a user gets with QT_QPA_PLATFORM. The windows are to be centred
// and the dialogs over their parent with the keyboard, Enter is to press the
// default button, and a second start is to bring the first copy to the
// front.

#include "BmpWriter.h"
#include "WaylandDesktops.h"
#include "desktop/wallpaper/LastWallpaper.h"

#include <QDir>
#include <QLibraryInfo>
#include <QtTest>

#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

using test::DesktopSession;
using test::RunOutput;
using test::ShownWindow;
using test::WaylandDesktop;
using test::WaylandKind;

Q_DECLARE_METATYPE(test::WaylandKind)

namespace {

constexpr int kStartMs = 60000;

QString describe(const ShownWindow &w)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(w.rect.x())
        .arg(w.rect.y())
        .arg(w.rect.width())
        .arg(w.rect.height());
}

// The program's shown windows titled `name`.
QList<ShownWindow> shownNamed(const WaylandDesktop &d, const QString &name, bool native)
{
    QList<ShownWindow> shown;
    for (const ShownWindow &w : d.windows(name, native)) {
        if (w.shown)
            shown << w;
    }
    return shown;
}

// Stops a program started in a session, and what it started.
void stopProgram(QProcess &program)
{
    if (program.state() == QProcess::NotRunning)
        return;
    ::kill(-pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(5000))
        ::kill(-pid_t(program.processId()), SIGKILL);
    program.waitForFinished(2000);
}

// The second start as a user makes it on Wayland: Enter pressed in a
// launcher's window, which asks the compositor for a token for that press
// and starts the program with it. The launcher stays, as a terminal does.
bool launchFromLauncher(WaylandDesktop &d, const QProcessEnvironment &env, QProcess &launcher)
{
    launcher.setChildProcessModifier([] { ::setsid(); });
    const QStringList cmd
        = d.command(QStringLiteral(ZENTORA_TEST_LAUNCHER),
                    {QStringLiteral("org.zentora.Zentora"), QStringLiteral(ZENTORA_BINARY)}, env);
    launcher.start(cmd.first(), cmd.mid(1));
    if (!launcher.waitForStarted())
        return false;
    if (!DesktopSession::waitFor(
            [&] {
                const QList<ShownWindow> shown
                    = shownNamed(d, QStringLiteral("zentora-test-launcher"), true);
                return shown.size() == 1 && shown.first().active;
            },
            kStartMs)) {
        qWarning("the launcher's window did not get the keyboard");
        return false;
    }
    if (!d.pressKey(QStringLiteral("Return"), true))
        return false;
    QByteArray out;
    const bool exited = DesktopSession::waitFor(
        [&] {
            launcher.waitForReadyRead(100);
            out += launcher.readAllStandardOutput();
            return out.contains("exited ");
        },
        20000);
    if (!exited || !out.contains("exited 0\n"))
        qWarning().noquote() << "launcher:" << out << launcher.readAllStandardError();
    return exited && out.contains("exited 0\n");
}

} // namespace

class TestWaylandSessions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void placedAndHandedOver_data();
    void placedAndHandedOver();
    void enterInTheChoiceDialog_data();
    void enterInTheChoiceDialog();
    void alwaysOnTop_data();
    void alwaysOnTop();
    void noPluginNoXwaylandIsTold_data();
    void noPluginNoXwaylandIsTold();

private:
    // The session of `kind`, or why it did not come up.
    WaylandDesktop *desktop(WaylandKind kind, QString *error);

    std::map<WaylandKind, std::unique_ptr<WaylandDesktop>> m_desktops;
    std::map<WaylandKind, QString> m_errors;
};

void TestWaylandSessions::initTestCase()
{
}

void TestWaylandSessions::cleanupTestCase()
{
    m_desktops.clear();
}

WaylandDesktop *TestWaylandSessions::desktop(WaylandKind kind, QString *error)
{
    // Each brought up once, when a row first needs it: every row of that
    // desktop runs in the same session.
    if (!m_desktops.count(kind)) {
        m_desktops[kind] = WaylandDesktop::create(kind);
        QString first = m_desktops[kind]->start();
        if (!first.isEmpty()) {
            // Once more on a loaded machine, from the start; the first
            // reason is kept for the skip if that fails too.
            qWarning().noquote() << "first try:" << first;
            m_desktops[kind] = WaylandDesktop::create(kind);
            if (m_desktops[kind]->start().isEmpty())
                first.clear();
        }
        m_errors[kind] = first;
    }
    *error = m_errors[kind];
    return error->isEmpty() ? m_desktops[kind].get() : nullptr;
}

void TestWaylandSessions::placedAndHandedOver_data()
{
    QTest::addColumn<WaylandKind>("kind");
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; empty: the program's choice
    QTest::addColumn<bool>("native"); // its windows are Wayland ones
    // The second start's launcher's token: an X11 startup id or a Wayland
    // token of its own making; empty: a real launcher's, which it asks the
    // compositor for at the user's key press.
    QTest::addColumn<QString>("tokenVariable");
    QTest::addColumn<QString>("token");
    // sway's focus_on_window_activation; empty: as installed.
    QTest::addColumn<QString>("activation");
    // What the compositor makes of the granted activation: the window in
    // front, or (sway as installed) marked urgent where it is.
    QTest::addColumn<bool>("urgentOnly");
    const QString x11 = QStringLiteral("DESKTOP_STARTUP_ID");
    const QString focus = QStringLiteral("focus");
    QTest::newRow("GNOME, an X11 launch") << WaylandKind::Gnome << QString() << false << x11
                                          << "zentora-test-launch-1_TIME0" << QString() << false;
    QTest::newRow("GNOME, a Wayland launch")
        << WaylandKind::Gnome << QString() << false << "XDG_ACTIVATION_TOKEN"
        << "zentora-test-token-2" << QString() << false;
    QTest::newRow("Plasma, through Xwayland")
        << WaylandKind::Plasma << QString() << false << x11 << "zentora-test-launch-3_TIME0"
        << QString() << false;
    QTest::newRow("Plasma, native")
        << WaylandKind::Plasma << "wayland" << true << QString() << QString() << QString() << false;
    QTest::newRow("sway, through Xwayland") << WaylandKind::Sway << "xcb" << false << x11
                                            << "zentora-test-launch-5_TIME0" << QString() << true;
    QTest::newRow("sway, through Xwayland, activation focuses")
        << WaylandKind::Sway << "xcb" << false << x11 << "zentora-test-launch-6_TIME0" << focus
        << false;
    QTest::newRow("sway, native") << WaylandKind::Sway << QString() << true << QString()
                                  << QString() << QString() << true;
    QTest::newRow("sway, native, activation focuses")
        << WaylandKind::Sway << QString() << true << QString() << QString() << focus << false;
}

void TestWaylandSessions::placedAndHandedOver()
{
    QFETCH(WaylandKind, kind);
    QFETCH(QString, platform);
    QFETCH(bool, native);
    QFETCH(QString, token);
    QFETCH(QString, tokenVariable);
    QFETCH(QString, activation);
    QFETCH(bool, urgentOnly);
    QString error;
    WaylandDesktop *const d = desktop(kind, &error);
    if (!d)
        QSKIP(qPrintable(error));
    if (!activation.isEmpty())
        QVERIFY(d->setActivation(activation));
    const auto installed = qScopeGuard([&] {
        if (!activation.isEmpty())
            d->setActivation(QStringLiteral("urgent"));
    });
    const QSize screen = d->screen();
    // A settings file that cannot be read: the main window comes up with a
    // message box over it, with no key pressed.
    const QString config = d->home() + QStringLiteral("/config-") + QTest::currentDataTag();
    QVERIFY(QDir().mkpath(config + QStringLiteral("/zentora/ZENTORA.INI")));
    QVERIFY(d->own(config));
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess first;
    first.setChildProcessModifier([] { ::setsid(); });
    const QStringList cmd = d->command(QStringLiteral(ZENTORA_BINARY), {}, env);
    first.start(cmd.first(), cmd.mid(1));
    QVERIFY(first.waitForStarted());
    const auto stopFirst = qScopeGuard([&] { stopProgram(first); });

    QList<ShownWindow> mains, boxes;
    QVERIFY2(DesktopSession::waitFor(
                 [&] {
                     mains = shownNamed(*d, QStringLiteral("Zentora"), native);
                     boxes = shownNamed(*d, QStringLiteral("エラー"), native);
                     return mains.size() == 1 && boxes.size() == 1;
                 },
                 kStartMs),
             qPrintable(QStringLiteral("%1 main windows and %2 message boxes shown")
                            .arg(mains.size())
                            .arg(boxes.size())));
    const ShownWindow main = mains.first();
    const ShownWindow box = boxes.first();
    d->screenshot(QStringLiteral("message-box-") + QTest::currentDataTag());
    if (!d->tiles()) {
        // Centred on the screen: on X by the program, its frame's title bar
        // above it; natively by the compositor, which centres its frame on
        // the part of the screen its panel leaves free.
        QVERIFY2(qAbs(main.rect.center().x() - screen.width() / 2) <= 2,
                 qPrintable(describe(main)));
        const int y = main.rect.center().y() - screen.height() / 2;
        QVERIFY2(native ? qAbs(y) <= 30 : y >= -2 && y <= 60, qPrintable(describe(main)));
    }
    // The box over its parent. Qt's placement of a dialog over its parent
    // counts the parent's whole frame on one side: invisible borders (mutter
    // has 10 pixels a side) shift it that far left.
    QVERIFY2(qAbs(box.rect.center().x() - main.rect.center().x()) <= 12,
             qPrintable(describe(box) + QStringLiteral(" over ") + describe(main)));
    QVERIFY2(box.rect.top() >= main.rect.top() - 60 && box.rect.top() <= main.rect.bottom(),
             qPrintable(describe(box) + QStringLiteral(" over ") + describe(main)));
    // A modal dialog of it, as far as the session tells (sway does not).
    if (!native) {
        QCOMPARE(box.parent, main.id);
        QVERIFY(box.modal);
    } else if (kind == WaylandKind::Plasma) {
        QCOMPARE(box.parent, QStringLiteral("Zentora"));
    }
    // The keys go to the box.
    QVERIFY(DesktopSession::waitFor(
        [&] {
            const QList<ShownWindow> now = shownNamed(*d, QStringLiteral("エラー"), native);
            return now.size() == 1 && now.first().active;
        },
        10000));

    // Put away, then started again by a launcher.
    QVERIFY(d->putAway(main, native));
    QProcessEnvironment launch = env;
    QProcess launcher;
    const auto closeLauncher = qScopeGuard([&] {
        launcher.closeWriteChannel();
        if (!launcher.waitForFinished(5000))
            stopProgram(launcher);
    });
    if (tokenVariable.isEmpty()) {
        QVERIFY2(launchFromLauncher(*d, launch, launcher),
                 launcher.readAllStandardError().constData());
    } else {
        launch.insert(tokenVariable, token);
        const RunOutput second = d->run(QStringLiteral(ZENTORA_BINARY), {}, launch);
        QVERIFY2(second.exitCode == 0, second.err.constData());
    }
    QVERIFY(first.state() == QProcess::Running);
    if (!native && !token.isEmpty()) {
        QVERIFY2(DesktopSession::waitFor(
                     [&] {
                         return d->property(main.id, QStringLiteral("_NET_STARTUP_ID"))
                             .contains(QLatin1Char('"') + token + QLatin1Char('"'));
                     },
                     10000),
                 qPrintable(d->property(main.id, QStringLiteral("_NET_STARTUP_ID"))));
    }
    if (urgentOnly) {
        // Granted, and left where it is; the user goes to it as sway's own
        // configuration binds it, to the window latest marked urgent.
        QVERIFY2(DesktopSession::waitFor(
                     [&] {
                         const QList<ShownWindow> now
                             = d->windows(QStringLiteral("エラー"), native);
                         return now.size() == 1 && now.first().urgent;
                     },
                     10000),
                 "the first copy's activation was not granted");
        QCOMPARE(
            d->run(QStringLiteral("swaymsg"), {QStringLiteral("[urgent=latest] focus")}).exitCode,
            0);
    }
    // Shown again, and the keys go to the box the main window waits on.
    QList<ShownWindow> nowMain, nowBox;
    // kwin 5.27 honours a launch token once, and knows Qt 6.4's dialogs on
    // Wayland as transient, not modal: the token spent on the box brings
    // only the box back (the main window stays minimised); spent on the main
    // window, both come back with the keys on the blocked main window.
    QEXPECT_FAIL("Plasma, native",
                 "kwin gives one activation per launch and does not take the box as modal", Abort);
    QVERIFY2(DesktopSession::waitFor(
                 [&] {
                     nowMain = shownNamed(*d, QStringLiteral("Zentora"), native);
                     nowBox = shownNamed(*d, QStringLiteral("エラー"), native);
                     return nowMain.size() == 1 && nowBox.size() == 1 && nowBox.first().active;
                 },
                 10000),
             qPrintable(QStringLiteral("%1 main windows and %2 boxes shown, the box %3")
                            .arg(nowMain.size())
                            .arg(nowBox.size())
                            .arg(nowBox.value(0).active ? "active" : "not active")));
}

void TestWaylandSessions::enterInTheChoiceDialog_data()
{
    QTest::addColumn<WaylandKind>("kind");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("native");
    // The desktop's own record of a centred wallpaper; GNOME shows a
    // screen-sized picture made of it, whose position tells nothing.
    QTest::addColumn<QString>("centred");
    QTest::newRow("GNOME") << WaylandKind::Gnome << QString() << false << QString();
    QTest::newRow("Plasma, through Xwayland")
        << WaylandKind::Plasma << QString() << false << "FillMode=6";
    QTest::newRow("Plasma, native") << WaylandKind::Plasma << "wayland" << true << "FillMode=6";
    QTest::newRow("sway, through Xwayland") << WaylandKind::Sway << "xcb" << false << "-m center";
    QTest::newRow("sway, native") << WaylandKind::Sway << QString() << true << "-m center";
}

void TestWaylandSessions::enterInTheChoiceDialog()
{
    QFETCH(WaylandKind, kind);
    QFETCH(QString, platform);
    QFETCH(bool, native);
    QFETCH(QString, centred);
    QString error;
    WaylandDesktop *const d = desktop(kind, &error);
    if (!d)
        QSKIP(qPrintable(error));
    // A picture whose position is asked each time, set from the command line.
    const QString folder = d->home() + QStringLiteral("/enter-") + QTest::currentDataTag();
    const QString picture = folder + QStringLiteral("/ask.bmp");
    QVERIFY(bmpwriter::write(picture, bmpwriter::encode(bmpwriter::quadrants(4, 4), 24)));
    // In the session's own configuration folder: dconf reads its database
    // from there, and the program reads back what it set.
    const QString settings = d->home() + QStringLiteral("/.config/zentora");
    QVERIFY(bmpwriter::write(settings + QStringLiteral("/ZENTORA.INI"),
                             "[BitMapDB]\n" + picture.toUtf8() + "=Ask,,0\n"));
    QVERIFY(d->own(folder));
    QVERIFY(d->own(settings));
    QProcessEnvironment env;
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess program;
    program.setChildProcessModifier([] { ::setsid(); });
    const QStringList cmd = d->command(QStringLiteral(ZENTORA_BINARY), {picture}, env);
    program.start(cmd.first(), cmd.mid(1));
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&] { stopProgram(program); });
    QList<ShownWindow> dialogs;
    QVERIFY2(DesktopSession::waitFor(
                 [&] {
                     dialogs = shownNamed(*d, QStringLiteral("壁紙表示方法の選択"), native);
                     return dialogs.size() == 1 && dialogs.first().active;
                 },
                 kStartMs),
             "the choice dialog did not show with the keyboard");
    const ShownWindow dialog = dialogs.first();
    // Centred on the screen: it has no parent.
    QVERIFY2(qAbs(dialog.rect.center().x() - d->screen().width() / 2) <= 2,
             qPrintable(describe(dialog)));
    d->screenshot(QStringLiteral("choice-dialog-") + QTest::currentDataTag());
    // Enter presses the default button: centred, set, and the program ends.
    QVERIFY(d->pressKey(QStringLiteral("Return"), native));
    // Under GNOME Qt's desktop theme makes Enter press the focused button,
    // here 中央に表示: it still answers with 変更.
    QVERIFY2(program.waitForFinished(8000), "Enter did not close the choice dialog");
    QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
    // What was asked for is in what the program remembers it set, and in
    // the desktop's own record where that tells the position.
    const std::optional<zentora::wallpaper::LastWallpaper> last
        = zentora::wallpaper::readLastWallpaper(
            d->home() + QStringLiteral("/.local/state/zentora/last-wallpaper"));
    QVERIFY(last);
    QCOMPARE(last->path, picture);
    QCOMPARE(last->placement, zentora::store::Placement::Centred);
    const QString state = d->wallpaperState();
    QVERIFY2(state.contains(centred), qPrintable(state));
}

void TestWaylandSessions::alwaysOnTop_data()
{
    // Where the program runs by itself in GNOME and Plasma: through their
    // Xwayland. (sway stacks its floating windows above the tiled ones
    // whatever a window asks.)
    QTest::addColumn<WaylandKind>("kind");
    QTest::newRow("GNOME") << WaylandKind::Gnome;
    QTest::newRow("Plasma") << WaylandKind::Plasma;
}

void TestWaylandSessions::alwaysOnTop()
{
    QFETCH(WaylandKind, kind);
    QString error;
    WaylandDesktop *const d = desktop(kind, &error);
    if (!d)
        QSKIP(qPrintable(error));
    const QString folder = d->home() + QStringLiteral("/top-") + QTest::currentDataTag();
    QVERIFY(
        bmpwriter::write(folder + QStringLiteral("/config/zentora/ZENTORA.INI"), "[BitMapDB]\n"));
    QVERIFY(d->own(folder));
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    QProcess program;
    program.setChildProcessModifier([] { ::setsid(); });
    const QStringList cmd = d->command(QStringLiteral(ZENTORA_BINARY), {}, env);
    program.start(cmd.first(), cmd.mid(1));
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&] { stopProgram(program); });
    QList<ShownWindow> mains;
    QVERIFY(DesktopSession::waitFor(
        [&] {
            mains = shownNamed(*d, QStringLiteral("Zentora"), false);
            return mains.size() == 1 && mains.first().active;
        },
        kStartMs));
    const QString main = mains.first().id;
    // 表示 → 常に手前に表示, by its access keys.
    const auto shownOfProgram = [&] {
        return d
            ->run(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--classname"), QStringLiteral("zentora")})
            .out.count('\n');
    };
    const qsizetype before = shownOfProgram();
    QVERIFY(d->pressKey(QStringLiteral("alt+v"), false));
    QVERIFY2(DesktopSession::waitFor([&] { return shownOfProgram() > before; }, 10000),
             "the menu did not open");
    QVERIFY(d->pressKey(QStringLiteral("t"), false));
    QVERIFY2(DesktopSession::waitFor(
                 [&] {
                     return d->property(main, QStringLiteral("_NET_WM_STATE"))
                         .contains(QLatin1String("_NET_WM_STATE_ABOVE"));
                 },
                 10000),
             qPrintable(d->property(main, QStringLiteral("_NET_WM_STATE"))));
    // Another program's window over it, activated: the main window stays
    // above it.
    QProcess other;
    other.setChildProcessModifier([] { ::setsid(); });
    const QStringList logo
        = d->command(QStringLiteral("xlogo"),
                     {QStringLiteral("-geometry"), QStringLiteral("400x300+440+250"),
                      QStringLiteral("-name"), QStringLiteral("zentora-other")},
                     {});
    other.start(logo.first(), logo.mid(1));
    QVERIFY(other.waitForStarted());
    const auto stopOther = qScopeGuard([&] { stopProgram(other); });
    QList<ShownWindow> others;
    QVERIFY(DesktopSession::waitFor(
        [&] {
            others = shownNamed(*d, QStringLiteral("zentora-other"), false);
            return others.size() == 1;
        },
        kStartMs));
    const QString logoId = others.first().id;
    d->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), logoId});
    const auto order = [&] {
        // "…: window id # 0x…, 0x…", bottom first.
        const QStringList stacking = d->property({}, QStringLiteral("_NET_CLIENT_LIST_STACKING"))
                                         .section(QLatin1Char('#'), 1)
                                         .split(QLatin1Char(','), Qt::SkipEmptyParts);
        qsizetype mainAt = -1, logoAt = -1;
        for (qsizetype i = 0; i < stacking.size(); ++i) {
            if (stacking.at(i).trimmed() == main)
                mainAt = i;
            if (stacking.at(i).trimmed() == logoId)
                logoAt = i;
        }
        return std::pair{mainAt, logoAt};
    };
    // The manager restacks as it activates it.
    QVERIFY(DesktopSession::waitFor(
        [&] {
            return d->property({}, QStringLiteral("_NET_ACTIVE_WINDOW")).endsWith(logoId)
                && order().second >= 0;
        },
        10000));
    const auto [mainAt, logoAt] = order();
    QVERIFY2(mainAt > logoAt,
             qPrintable(d->property({}, QStringLiteral("_NET_CLIENT_LIST_STACKING"))));
    d->screenshot(QStringLiteral("always-on-top-") + QTest::currentDataTag());
}

void TestWaylandSessions::noPluginNoXwaylandIsTold_data()
{
    QTest::addColumn<bool>("askPicture"); // else the main window
    QTest::newRow("the main window") << false;
    QTest::newRow("a picture to be asked about") << true;
}

void TestWaylandSessions::noPluginNoXwaylandIsTold()
{
    QFETCH(bool, askPicture);
    QString error;
    WaylandDesktop *const d = desktop(WaylandKind::Gnome, &error);
    if (!d)
        QSKIP(qPrintable(error));
    WaylandDesktop &gnome = *d;
    const QString folder = gnome.home() + QStringLiteral("/no-plugin-") + QTest::currentDataTag();
    // Qt's platform plugins without the Wayland one.
    const QString platforms = folder + QStringLiteral("/platforms");
    QVERIFY(QDir().mkpath(platforms));
    const QDir qts(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    for (const QString &name : qts.entryList(QDir::Files)) {
        if (!name.startsWith(QLatin1String("libqwayland")))
            QVERIFY(QFile::copy(qts.filePath(name), platforms + QLatin1Char('/') + name));
    }
    QStringList arguments;
    if (askPicture) {
        const QString picture = folder + QStringLiteral("/ask.bmp");
        QVERIFY(bmpwriter::write(picture, bmpwriter::encode(bmpwriter::quadrants(4, 4), 24)));
        QVERIFY(bmpwriter::write(folder + QStringLiteral("/config/zentora/ZENTORA.INI"),
                                 "[BitMapDB]\n" + picture.toUtf8() + "=Ask,,0\n"));
        arguments << picture;
    }
    QVERIFY(gnome.own(folder));
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zentora.app.info=true"));

    QProcess program;
    const QStringList cmd
        = gnome.commandWithoutX11(QStringLiteral(ZENTORA_BINARY), arguments, env, platforms);
    program.start(cmd.first(), cmd.mid(1));
    QVERIFY(program.waitForFinished(30000));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(program.exitCode() != 0, qPrintable(err));
    const QString reason = QStringLiteral(
        "Wayland の画面に接続するための Qt のプラグインがインストールされていません");
    // The command line names the cause, in Japanese, as the window would.
    QVERIFY2(err.contains(reason) && err.contains(QStringLiteral("qt6-wayland")), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("did not answer")), qPrintable(err));
    // And the user, who sees no window and no stderr, is told the same by
    // the desktop: GNOME's own notification service answered the request.
    // (A bus monitor of the test's own saw none of the session's calls.)
    QVERIFY2(err.contains(QStringLiteral("the desktop was told")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestWaylandSessions)
#include "tst_waylandsessions.moc"
