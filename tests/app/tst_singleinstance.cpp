// One copy at a time: between real processes of the built program, and the
// rule's own cases in process, with a second copy asking from a thread while
// the first one's event loop runs.

#include "app/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <future>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace zentora::app;
using Outcome = SingleInstance::Outcome;

Q_DECLARE_METATYPE(zentora::app::SingleInstance::Outcome)

namespace {

// A later copy, started beside the first: asks from a thread of its own.
std::future<Outcome> askFromAnotherCopy(const QString &folder, int answerTimeoutMs = 3000,
                                        const QString &token = {})
{
    return std::async(std::launch::async, [folder, answerTimeoutMs, token] {
        SingleInstance later(folder, answerTimeoutMs);
        (void)later.handOverToRunningCopy(token);
        return later.outcome();
    });
}

// Spins the event loop until the later copy has its answer.
std::optional<Outcome> answerOf(std::future<Outcome> &later, int timeoutMs = 8000)
{
    QElapsedTimer timer;
    timer.start();
    while (later.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (timer.elapsed() > timeoutMs)
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return later.get();
}

// A client that connects and never says anything.
int silentPeer(const QString &socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the running copy has closed a peer's connection (read sees its end).
bool droppedYet(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

ino_t inodeOf(const QString &path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

bool isPrivateFolder(const QString &path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void init();
    void secondCopyHandsOver();
    void launchTokenTravels_data();
    void launchTokenTravels();
    void secondCopyWithArgumentLeavesFirstAlone();
    void staleSocketOfCrashedCopyIsReplaced();
    void hungCopyIsNeverReplaced();
    void hungProgramAnswersNothingAndIsKept();
    void copyRemovesOnlyItsOwnSocket();
    void silentPeerNeverHoldsUpTheWindow();
    void nothingPlantedInTmpCounts_data();
    void nothingPlantedInTmpCounts();
    void longRuntimeFolderKeepsTheRule();

private:
    QProcess *startProgram(const QStringList &args);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSingleInstance::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Each test gets its own runtime folder, so its socket is its own.
    qputenv("XDG_RUNTIME_DIR", m_dir->path().toLocal8Bit());
}

QProcess *TestSingleInstance::startProgram(const QStringList &args)
{
    auto *p = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(ZENTORA_BINARY), args);
    return p;
}

void TestSingleInstance::secondCopyHandsOver()
{
    SingleInstance first;
    QVERIFY(first.serverName().startsWith(m_dir->path()));
    QVERIFY(!first.handOverToRunningCopy());
    QCOMPARE(first.outcome(), Outcome::First);
    QVERIFY(isPrivateFolder(first.folder()));
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    QProcess *second = startProgram({});
    QVERIFY(activated.wait(10000));
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
}

void TestSingleInstance::secondCopyWithArgumentLeavesFirstAlone()
{
    SingleInstance first;
    QVERIFY(!first.handOverToRunningCopy());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    // A command line of blanks runs the command-line mode, which ends at once.
    // This copy's loop turns meanwhile, so a request from it would be answered.
    QProcess *second = startProgram({QStringLiteral("   ")});
    QSignalSpy finished(second, &QProcess::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // A copy that asks after it has ended is heard after anything it sent:
    // once that one is answered, its activation is the only one.
    auto later = askFromAnotherCopy(first.folder(), 3000, QStringLiteral("later"));
    QCOMPARE(answerOf(later), std::optional(Outcome::HandedOver));
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toString(), QStringLiteral("later"));
}

void TestSingleInstance::staleSocketOfCrashedCopyIsReplaced()
{
    QProcess *crashed = startProgram({});
    const QString socketPath = SingleInstance().serverName();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath), 10000);
    ::kill(pid_t(crashed->processId()), SIGKILL);
    QVERIFY(crashed->waitForFinished(5000));
    QVERIFY(QFile::exists(socketPath)); // left behind

    SingleInstance next;
    QVERIFY(!next.handOverToRunningCopy());
    QCOMPARE(next.outcome(), Outcome::First);
    QSignalSpy activated(&next, &SingleInstance::activationRequested);
    // The replacement answers the next copy.
    auto later = askFromAnotherCopy(next.folder());
    QCOMPARE(answerOf(later), std::optional(Outcome::HandedOver));
    QCOMPARE(activated.count(), 1);
}

void TestSingleInstance::hungCopyIsNeverReplaced()
{
    const QString folder = m_dir->filePath(QStringLiteral("hung"));
    SingleInstance first(folder);
    QVERIFY(!first.handOverToRunningCopy());
    const ino_t socket = inodeOf(first.serverName());
    QVERIFY(socket != 0);
    // The first copy's event loop does not run: it hangs. However many starts
    // come, none is told it was handed over, and none replaces its socket.
    for (int start = 1; start <= 20; ++start) {
        SingleInstance later(folder, 100);
        QVERIFY(later.handOverToRunningCopy());
        QCOMPARE(later.outcome(), Outcome::NoAnswer);
        QCOMPARE(inodeOf(first.serverName()), socket);
    }
    // Once it runs again, it answers.
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    auto later = askFromAnotherCopy(folder);
    QCOMPARE(answerOf(later), std::optional(Outcome::HandedOver));
    QTRY_COMPARE(activated.count(), 1);
}

void TestSingleInstance::hungProgramAnswersNothingAndIsKept()
{
    QProcess *first = startProgram({});
    const QString socketPath = SingleInstance().serverName();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath), 10000);
    const ino_t socket = inodeOf(socketPath);
    ::kill(pid_t(first->processId()), SIGSTOP);
    // A start beside a hung copy says so and ends with 1; it neither shows
    // a second window nor takes the socket.
    QProcess *second = startProgram({});
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitCode(), 1);
    QVERIFY(second->readAllStandardError().contains("応答がありません"));
    QCOMPARE(inodeOf(socketPath), socket);
    ::kill(pid_t(first->processId()), SIGCONT);
    QProcess *third = startProgram({});
    QVERIFY2(third->waitForFinished(15000), third->readAllStandardError().constData());
    QCOMPARE(third->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    first->terminate();
    QVERIFY(first->waitForFinished(5000));
    // The first copy removes its own socket as it ends.
    QVERIFY(!QFile::exists(socketPath));
}

void TestSingleInstance::copyRemovesOnlyItsOwnSocket()
{
    const QString folder = m_dir->filePath(QStringLiteral("own"));
    auto gone = std::make_unique<SingleInstance>(folder);
    QVERIFY(!gone->handOverToRunningCopy());
    // Another copy's socket in its place (as an old program would have put it).
    QVERIFY(QFile::remove(gone->serverName()));
    SingleInstance current(folder);
    QVERIFY(!current.handOverToRunningCopy());
    QCOMPARE(current.outcome(), Outcome::First);
    const ino_t socket = inodeOf(current.serverName());
    gone.reset();
    QCOMPARE(inodeOf(current.serverName()), socket);
    auto later = askFromAnotherCopy(folder);
    QCOMPARE(answerOf(later), std::optional(Outcome::HandedOver));
}

void TestSingleInstance::silentPeerNeverHoldsUpTheWindow()
{
    const QString folder = m_dir->filePath(QStringLiteral("silent"));
    SingleInstance first(folder);
    QVERIFY(!first.handOverToRunningCopy());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    QList<int> peers;
    for (int i = 0; i < 4; ++i) {
        peers << silentPeer(first.serverName());
        QVERIFY(peers.last() >= 0);
    }
    // A later copy is answered while they still say nothing: before any of
    // them is dropped, so no wait for one of them came first.
    auto later = askFromAnotherCopy(folder);
    QCOMPARE(answerOf(later), std::optional(Outcome::HandedOver));
    QCOMPARE(activated.count(), 1);
    for (int fd : peers)
        QVERIFY2(!droppedYet(fd), "a silent peer was waited for before the later copy was heard");
    // And each of them is dropped in the end, the loop turning all along.
    for (int fd : peers) {
        QTRY_VERIFY_WITH_TIMEOUT(droppedYet(fd), 20000);
        ::close(fd);
    }
}

void TestSingleInstance::nothingPlantedInTmpCounts_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("sharedRuntime"); // XDG_RUNTIME_DIR names the shared folder
    QTest::newRow("a listening socket") << "socket" << false;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("a link") << "link" << false;
    QTest::newRow("a socket, runtime folder shared") << "socket" << true;
    QTest::newRow("a link, runtime folder shared") << "link" << true;
}

void TestSingleInstance::nothingPlantedInTmpCounts()
{
    QFETCH(QString, planted);
    QFETCH(bool, sharedRuntime);
    // A folder of the test's own, open to everyone as /tmp is, stands for
    // the shared temporary folder: another user could plant things there
    // under any name derived from the user id; none of them is used.
    const QString shared = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    qputenv("TMPDIR", shared.toLocal8Bit());
    if (sharedRuntime)
        qputenv("XDG_RUNTIME_DIR", shared.toLocal8Bit());
    else
        qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", m_dir->filePath(QStringLiteral("cache")).toLocal8Bit());
    const auto restore = qScopeGuard([] {
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("TMPDIR");
    });
    const QString uid = QString::number(::getuid());
    const QStringList guesses{QStringLiteral("zentora-%1.socket").arg(uid),
                              QStringLiteral("zentora-%1").arg(uid), QStringLiteral("zentora")};
    std::vector<int> listeners;
    for (const QString &name : guesses) {
        const QString guess = QDir(shared).filePath(name);
        if (planted == QLatin1String("socket")) {
            const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(guess);
            QVERIFY(size_t(path.size()) < sizeof addr.sun_path);
            std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
            QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
            QCOMPARE(::listen(listener, 8), 0);
            listeners.push_back(listener);
        } else if (planted == QLatin1String("file")) {
            QFile f(guess);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (planted == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(guess));
        } else {
            QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("elsewhere")), guess));
        }
    }
    const auto closeListeners = qScopeGuard([&listeners] {
        for (int fd : listeners)
            ::close(fd);
    });

    SingleInstance first;
    QVERIFY2(!first.folder().startsWith(shared), qPrintable(first.folder()));
    QVERIFY(!first.handOverToRunningCopy());
    QCOMPARE(first.outcome(), Outcome::First);
    QVERIFY(isPrivateFolder(first.folder()));
    auto later = askFromAnotherCopy(first.folder());
    QCOMPARE(answerOf(later), std::optional(Outcome::HandedOver));
}

void TestSingleInstance::longRuntimeFolderKeepsTheRule()
{
    // Longer than a socket address can hold (108 bytes).
    QString runtime = m_dir->path();
    while (runtime.size() < 200)
        runtime += QStringLiteral("/a-rather-long-folder-name");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    SingleInstance first;
    QVERIFY(first.serverName().startsWith(runtime));
    QVERIFY(!first.handOverToRunningCopy());
    QCOMPARE(first.outcome(), Outcome::First);
    QVERIFY(QFileInfo(first.serverName()).exists());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    auto later = askFromAnotherCopy(first.folder());
    QCOMPARE(answerOf(later), std::optional(Outcome::HandedOver));
    QCOMPARE(activated.count(), 1);
}

void TestSingleInstance::launchTokenTravels_data()
{
    QTest::addColumn<QString>("token"); // what the later copy's launcher gave it
    QTest::addColumn<QString>("received"); // what the running copy is to use
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("a Wayland activation token") << "f2c1-9a7e_TIME-x"
                                                << "f2c1-9a7e_TIME-x";
    QTest::newRow("an X11 startup id") << "gnome-shell-1234-host-zentora-0_TIME98765"
                                       << "gnome-shell-1234-host-zentora-0_TIME98765";
    QTest::newRow("a token with a line break") << "abc\nactivate"
                                               << "";
    QTest::newRow("a token with a blank") << "abc def"
                                          << "";
    QTest::newRow("an overlong token") << QString(4096, QLatin1Char('a')) << "";
}

void TestSingleInstance::launchTokenTravels()
{
    QFETCH(QString, token);
    QFETCH(QString, received);
    SingleInstance first;
    QVERIFY(!first.handOverToRunningCopy());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    auto later = askFromAnotherCopy(first.folder(), 3000, token);
    // A token that cannot travel does not cost the hand-over.
    QCOMPARE(answerOf(later), std::optional(Outcome::HandedOver));
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), received);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
