#include "StalledMount.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace zentora::test {

namespace {

bool isMounted(const QString &mountPoint)
{
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    // "id parent major:minor root mount-point options ... - type source ..."
    for (const QByteArray &line : info.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() > 4 && dash > 0 && dash + 1 < fields.size()
            && fields[4] == QFile::encodeName(mountPoint) && fields[dash + 1].startsWith("fuse"))
            return true;
    }
    return false;
}

} // namespace

StalledMount::StalledMount(const QStringList &files)
{
    if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty()) {
        m_missing = QStringLiteral("bindfs is not installed (Debian package bindfs)");
        return;
    }
    // A machine without the FUSE device (a container started without it)
    // cannot mount one: no test can make that condition here.
    if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
        m_missing = QStringLiteral("there is no /dev/fuse on this machine");
        return;
    }
    const QString source = m_dir.filePath(QStringLiteral("source"));
    m_mountPoint = m_dir.filePath(QStringLiteral("mount"));
    QDir().mkpath(source);
    QDir().mkpath(m_mountPoint);
    for (const QString &name : files) {
        QFile f(QDir(source).filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    // In the foreground: the server is this object's child, to stop and end.
    m_server.start(QStringLiteral("bindfs"), {QStringLiteral("-f"), source, m_mountPoint});
    QElapsedTimer clock;
    clock.start();
    while (!isMounted(m_mountPoint) && m_server.state() != QProcess::NotRunning
           && clock.elapsed() < 10000)
        QThread::msleep(10);
    if (!isMounted(m_mountPoint))
        m_missing = QStringLiteral("bindfs did not mount: ")
            + QString::fromLocal8Bit(m_server.readAllStandardError());
}

StalledMount::~StalledMount()
{
    resume();
    if (m_server.state() == QProcess::NotRunning)
        return;
    // Lazily: a test's own thread may still be on its way out of the mount.
    QProcess::execute(QStringLiteral("fusermount3"),
                      {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

void StalledMount::stall(int limitMs)
{
    resume();
    ::kill(pid_t(m_server.processId()), SIGSTOP);
    const std::lock_guard lock(m_mutex);
    m_stalled = true;
    m_timedOut = false;
    m_watchdog = std::thread([this, limitMs, server = pid_t(m_server.processId())] {
        std::unique_lock held(m_mutex);
        if (!m_resumed.wait_for(held, std::chrono::milliseconds(limitMs),
                                [this] { return !m_stalled; })) {
            m_timedOut = true;
            ::kill(server, SIGCONT);
        }
    });
}

void StalledMount::resume()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stalled = false;
    }
    m_resumed.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
    if (m_server.state() != QProcess::NotRunning)
        ::kill(pid_t(m_server.processId()), SIGCONT);
}

bool StalledMount::timedOut() const
{
    const std::lock_guard lock(m_mutex);
    return m_timedOut;
}

std::optional<pid_t> threadWaitingOnFuse(pid_t pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile wchan(tasks.filePath(task + QStringLiteral("/wchan")));
        if (wchan.open(QIODevice::ReadOnly)) {
            const QByteArray where = wchan.readAll();
            if (where.contains("request_wait_answer") || where.startsWith("fuse_"))
                return pid_t(task.toInt());
        }
    }
    return std::nullopt;
}

} // namespace zentora::test
