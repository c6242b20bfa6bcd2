// Started where there is no session bus, the built program leaves nothing
// behind: neither Qt nor GIO may autolaunch a bus daemon (dbus-launch, from
// dbus-x11, as desktops install it), which would outlive the program.

#include "BmpWriter.h"
#include "MainHarness.h"
#include "ProgramEnvironment.h"
#include "Require.h"
#include "XvfbServer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

// Every process but `except` whose environment holds `marker` (our HOME):
// what the program started and left.
QList<pid_t> processesCarrying(const QByteArray &marker, pid_t except)
{
    QList<pid_t> found;
    // /proc also lists folders that are no process, such as "sys"; the number check below drops
    // them.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        // The test leaves itself out, since cleanUp kills whatever is returned. cleanUp passes 0
        // as except, which is no process in /proc, so it spares nobody else.
        if (!number || pid == except || pid == ::getpid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        // The entries are separated by NUL and compared whole, so HOME=/tmp/a does not match
        // HOME=/tmp/ab. A process whose environment cannot be read is passed over.
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(marker))
            found << pid;
    }
    return found;
}

} // namespace

class TestSessionBus : public QObject {
    Q_OBJECT
private slots:
    void nothingOutlivesTheProgram_data();
    void nothingOutlivesTheProgram();
};

void TestSessionBus::nothingOutlivesTheProgram_data()
{
    // Decides how the program ends: the window is stopped with SIGTERM, while the command line
    // sets the picture and ends by itself.
    QTest::addColumn<bool>("window");
    QTest::addColumn<QString>("desktop"); // XDG_CURRENT_DESKTOP
    QTest::newRow("the window") << true << "";
    QTest::newRow("the command line, GNOME named") << false << "GNOME";
    QTest::newRow("the command line, MATE named") << false << "MATE";
}

void TestSessionBus::nothingOutlivesTheProgram()
{
    QFETCH(bool, window);
    QFETCH(QString, desktop);
    // Without dbus-launch no bus could be autolaunched, and the checks at the end would hold
    // without proving anything.
    ZENTORA_REQUIRE(
        zentora::test::missingProgram(QStringLiteral("dbus-launch"), QStringLiteral("dbus-x11")));
    ZENTORA_REQUIRE(
        zentora::test::missingProgram(QStringLiteral("xdotool"), QStringLiteral("xdotool")));
    XvfbServer x;
    QVERIFY2(x.isRunning(), qPrintable(x.errorString()));
    QTemporaryDir home;
    const QString runtime = home.filePath(QStringLiteral("runtime")); // private, no bus in it
    QVERIFY(QDir().mkpath(runtime));
    // For the owner only, as the XDG rules demand of a runtime folder.
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString picture = home.filePath(QStringLiteral("pic.bmp"));
    QVERIFY(bmpwriter::write(picture, bmpwriter::encode(bmpwriter::quadrants(8, 8), 24)));
    // The stored 1 lets the command line centre the picture at once; without an entry it would
    // open a dialog and wait.
    QVERIFY(zentora::test::writeFile(home.filePath(QStringLiteral("config/zentora/ZENTORA.INI")),
                                     "[BitMapDB]\n" + picture.toUtf8() + "=Pic,,1\n"));

    QProcessEnvironment env = zentora::test::programEnvironment(home.path());
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!desktop.isEmpty())
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
    // The temporary folder is unique to this run, so its HOME marks the program and whatever
    // inherits its environment.
    const QByteArray marker = "HOME=" + QFile::encodeName(home.path());
    // Set up before the start because a failing QVERIFY returns at once; leftovers are then still
    // killed.
    const auto cleanUp = qScopeGuard([&] {
        for (pid_t pid : processesCarrying(marker, 0))
            ::kill(pid, SIGKILL);
    });

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral(ZENTORA_BINARY), window ? QStringList() : QStringList{picture});
    QVERIFY(program.waitForStarted());
    if (window) {
        // Up and shown: whatever Qt does with a bus at start is done.
        QProcess search;
        // The search needs the same DISPLAY to find the window. It carries the marker as well, but
        // has ended before the processes are counted.
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--sync"),
                      QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(program.processId())});
        // With --sync xdotool waits until a window matches, so the limit is what ends the wait if
        // none shows.
        QVERIFY(search.waitForFinished(20000));
        QCOMPARE(search.exitCode(), 0);
        ::kill(pid_t(program.processId()), SIGTERM);
    }
    QVERIFY(program.waitForFinished(30000));
    // Also asks that the program handle SIGTERM: dying from the signal would be reported as a
    // crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The program has been waited for and is gone from /proc, so anything found now has outlived
    // it.
    QCOMPARE(processesCarrying(marker, pid_t(program.processId())), QList<pid_t>());
    // An autolaunched bus notes its address under ~/.dbus, so this also catches one that has
    // already ended.
    QVERIFY2(!QDir(home.filePath(QStringLiteral(".dbus"))).exists(),
             "a bus was autolaunched for the display");
}

// The window belongs to the child process, so the test needs no GUI of its own.
QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
