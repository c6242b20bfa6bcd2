#include "DesktopSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <atomic>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

namespace {

int runQuiet(const QString &program, const QStringList &arguments, int timeoutMs = 20000)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Sends SIGKILL to every process of `uid`; how many there were.
int killProcessesOf(int uid)
{
    int found = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : pids) {
        bool number = false;
        const int pid = name.toInt(&number);
        if (!number)
            continue;
        struct stat st = {};
        if (::stat(QFile::encodeName(QStringLiteral("/proc/") + name).constData(), &st) != 0
            || int(st.st_uid) != uid)
            continue;
        ++found;
        ::kill(pid, SIGKILL);
    }
    return found;
}

} // namespace

SessionUser::SessionUser()
{
    if (::geteuid() != 0) {
        m_uid = int(::getuid());
        m_gid = int(::getgid());
        const passwd *pw = ::getpwuid(::getuid());
        m_name = pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
        return;
    }
    // Unique on the machine: a test may need several sessions at once.
    static std::atomic<int> made{0};
    const int n = made++;
    m_name = n == 0 ? QStringLiteral("zentora-t%1").arg(::getpid())
                    : QStringLiteral("zentora-t%1-%2").arg(::getpid()).arg(n);
    if (runQuiet(QStringLiteral("useradd"),
                 {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                  QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                  QStringLiteral("--user-group"), m_name})
        != 0) {
        m_error = QStringLiteral("useradd %1 failed").arg(m_name);
        return;
    }
    m_created = true;
    const passwd *pw = ::getpwnam(m_name.toLocal8Bit().constData());
    if (!pw) {
        m_error = QStringLiteral("the new user %1 is unknown").arg(m_name);
        return;
    }
    m_uid = int(pw->pw_uid);
    m_gid = int(pw->pw_gid);
}

SessionUser::~SessionUser()
{
    if (!m_created)
        return;
    // A desktop session's daemons may leave their process group (a shell's
    // services daemonise): whatever still runs as this user, made for the
    // test alone, was started by the test.
    for (int round = 0; round < 20 && killProcessesOf(m_uid) > 0; ++round)
        QThread::msleep(100);
    runQuiet(QStringLiteral("userdel"), {m_name});
}

QStringList SessionUser::command(const QString &program, const QStringList &arguments,
                                 const QProcessEnvironment &environment) const
{
    QStringList command;
    if (m_created)
        command << QStringLiteral("runuser") << QStringLiteral("-u") << m_name
                << QStringLiteral("--");
    command << QStringLiteral("env") << QStringLiteral("-i");
    for (const QString &name : environment.keys())
        command << name + QLatin1Char('=') + environment.value(name);
    command << program << arguments;
    return command;
}

bool SessionUser::own(const QString &path) const
{
    if (!m_created)
        return true;
    return runQuiet(QStringLiteral("chown"),
                    {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(m_uid).arg(m_gid), path})
        == 0;
}

} // namespace test
