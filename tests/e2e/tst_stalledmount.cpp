// A stalled file system never holds the program: with a real FUSE mount
// whose server is stopped (SIGSTOP), the missing-file check and the folder
// search are left where they wait, the window stays free, and the built
// program saves its settings and ends when asked to.
//
// Every stall is ended by a watchdog after a time limit, so that a fault
// shows as a failure ("waited for the mount") rather than a hung test.

#include "MainHarness.h"
#include "ProgramEnvironment.h"
#include "Require.h"
#include "StalledMount.h"
#include "ui/FileChecks.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <unistd.h>

using namespace zentora;
using test::StalledMount;

namespace {

// The mount is continued after this long whatever happens, so that no test
// hangs on it. It is counted from the stall, so the program's start on a
// loaded machine is in it too: whether anything waited for the mount is told
// by what ended while it was still stopped, and this only has to be longer.
constexpr int kStallLimitMs = 30000;

// Waits until a thread of `pid` is inside the stalled mount.
bool reachesTheMount(pid_t pid)
{
    QElapsedTimer clock;
    clock.start();
    while (!test::waitsOnFuse(pid)) {
        if (clock.elapsed() > kStallLimitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QByteArray catalogueOn(const QString &mount)
{
    return "[BitMapDB]\r\n/gone/umi.bmp=Umi,,1\r\n" + QFile::encodeName(mount)
        + "/sea.bmp=Sea,,1\r\n";
}

} // namespace

class TestStalledMount : public QObject {
    Q_OBJECT
private slots:
    void missingFilesCheckIsLeft();
    void cancelledFolderSearchFreesTheWindow();
    void programEndsWithTheSettingsSaved();
};

void TestStalledMount::missingFilesCheckIsLeft()
{
    StalledMount mount({QStringLiteral("sea.bmp")});
    ZENTORA_REQUIRE(mount.missing());
    test::MainHarness h;
    QVERIFY(test::writeFile(h.settingsPath(), catalogueOn(mount.path())));
    store::Catalogue catalogue = store::Catalogue::open(h.settingsPath()).catalogue;
    mount.stall(kStallLimitMs);
    std::optional<pid_t> worker;
    {
        ui::MissingFilesCheck check([&] { return catalogue.paths(); });
        check.request();
        QVERIFY(reachesTheMount(::getpid()));
        worker = test::threadWaitingOnFuse(::getpid());
        QVERIFY(worker);
    } // gone while its worker waits in stat()
    QVERIFY2(!mount.timedOut(), "the check was waited for");
    // Its late result, once the mount answers, goes nowhere: the worker ends,
    // and whatever it posted is delivered without harm.
    mount.resume();
    const QString task = QStringLiteral("/proc/self/task/%1").arg(*worker);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(task), kStallLimitMs);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TestStalledMount::cancelledFolderSearchFreesTheWindow()
{
    StalledMount mount({QStringLiteral("umi.bmp")});
    ZENTORA_REQUIRE(mount.missing());
    test::MainHarness h;
    QVERIFY(test::writeFile(h.settingsPath(), "[BitMapDB]\r\n/gone/umi.bmp=Umi,,1\r\n"));
    const std::unique_ptr<ui::MainWindow> window = app::runLoadStep(h.ctx);
    QVERIFY(window);
    window->show();
    h.prompts.folderToChoose = mount.path();
    mount.stall(kStallLimitMs);
    // ｷｬﾝｾﾙ as soon as the search shows its progress while it waits inside
    // the mount.
    bool cancelled = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *progress = window->findChild<QProgressDialog *>(QStringLiteral("searchProgress"));
        if (cancelled || !progress || !progress->isVisible() || !test::waitsOnFuse(::getpid()))
            return;
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel && cancel->text() == QStringLiteral("ｷｬﾝｾﾙ"));
        cancelled = true;
        cancel->click();
    });
    poll.start(100);
    window->entries()->relinkFromFolder();
    poll.stop();
    QVERIFY(cancelled);
    QVERIFY2(!mount.timedOut(), "the window waited for the search");
    QVERIFY(h.prompts.messages.isEmpty()); // a cancelled search says nothing
}

void TestStalledMount::programEndsWithTheSettingsSaved()
{
    StalledMount mount({QStringLiteral("sea.bmp")});
    ZENTORA_REQUIRE(mount.missing());
    QTemporaryDir home;
    const QString settings = home.filePath(QStringLiteral("config/zentora/ZENTORA.INI"));
    QVERIFY(test::writeFile(settings, catalogueOn(mount.path())));
    QProcessEnvironment env = test::programEnvironment(home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    mount.stall(kStallLimitMs);
    program.start(QStringLiteral(ZENTORA_BINARY), {});
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });
    // The window is up and its missing-file check waits in the mount.
    QVERIFY2(reachesTheMount(pid_t(program.processId())),
             program.readAllStandardError().constData());

    // The end of the session, as a close request.
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(kStallLimitMs + 5000));
    const qint64 tookMs = clock.elapsed();
    QVERIFY2(!mount.timedOut(), "the program waited for the mount to end");
    qInfo("ended %lld ms after the request, the mount still stopped", tookMs);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Saved before it ended: the list's settings beside the catalogue.
    const QByteArray saved = test::readAll(settings);
    QVERIFY2(saved.contains("[System]") && saved.contains("FontName="), saved.constData());
    QVERIFY(saved.contains(catalogueOn(mount.path()).mid(sizeof "[BitMapDB]\r\n" - 1)));
}

QTEST_MAIN(TestStalledMount)
#include "tst_stalledmount.moc"
