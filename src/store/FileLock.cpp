#include "store/FileLock.h"

#include "store/FileSystem.h"
#include "store/Logging.h"
#include "store/SystemErrors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace zentora::store {

namespace {

// A fault of the lock file is told as its own, with the first error: the
// retry read-only would otherwise hide why the first open failed.
QString lockFault(const QByteArray &lockName, const QString &why)
{
    return QStringLiteral("ロックファイル %1 を使えません: %2")
        .arg(QFile::decodeName(lockName), why);
}

QString lockReason(int error)
{
    return error == ELOOP ? QStringLiteral("シンボリックリンクになっています。")
                          : reasonText(error);
}

constexpr int kLockFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// The lock file, opened; or why it cannot be used.
struct LockFile {
    int fd = -1;
    QString reason;
};

LockFile failedLockFile(int fd, QString reason)
{
    if (fd >= 0)
        ::close(fd);
    return {-1, std::move(reason)};
}

// Opens the lock file, made when missing; read-only where it cannot be
// written (a lock on it holds all the same).
LockFile openLockFile(const QByteArray &lockName)
{
    int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | kLockFlags, 0600);
    const int firstError = errno;
    if (fd < 0 && (firstError == EACCES || firstError == EROFS))
        fd = ::open(lockName.constData(), O_RDONLY | kLockFlags);
    if (fd < 0)
        return failedLockFile(-1, lockFault(lockName, lockReason(firstError)));
    return {fd, {}};
}

// A lock file of another user (anyone who can write the folder can leave
// one) would let them hold every write back: it is replaced by one of our
// own, or refused when it cannot be.
LockFile ownLockFile(const QByteArray &lockName, LockFile file)
{
    if (file.fd < 0)
        return file;
    struct stat st { };
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        return failedLockFile(file.fd,
                              lockFault(lockName,
                                        S_ISDIR(st.st_mode) ? reasonText(EISDIR)
                                            : S_ISREG(st.st_mode)
                                            ? reasonText(error)
                                            : QStringLiteral("通常のファイルではありません。")));
    }
    if (st.st_uid == ::geteuid())
        return file;
    ::close(file.fd);
    if (::unlink(lockName.constData()) != 0)
        return failedLockFile(
            -1,
            lockFault(lockName, QStringLiteral("別のユーザーのファイルで、置き換えられません。")));
    qCWarning(lcStore) << "replaced a lock file of another user:" << QFile::decodeName(lockName);
    const int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_EXCL | kLockFlags, 0600);
    if (fd < 0)
        return failedLockFile(-1, lockFault(lockName, lockReason(errno)));
    return {fd, {}};
}

// Waits up to `timeoutMs` for the lock on `fd`: empty when had, else why not.
QString waitForLock(int fd, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return {};
        if (errno != EWOULDBLOCK && errno != EINTR)
            return reasonText(errno);
        if (waited.elapsed() >= timeoutMs)
            return QStringLiteral("別のプログラムが設定ファイルに書き込んでいます。");
        QThread::msleep(5);
    }
}

} // namespace

FileLock::FileLock(FileLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

FileLock::Attempt FileLock::acquire(const QString &path, int timeoutMs)
{
    Attempt attempt;
    const QFileInfo info(finalTarget(path));
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) {
        attempt.reason = reasonText(makePathError(folder));
        return attempt;
    }
    const QByteArray lockName
        = QFile::encodeName(folder) + "/." + QFile::encodeName(info.fileName()) + ".lock";
    const LockFile file = ownLockFile(lockName, openLockFile(lockName));
    if (file.fd < 0) {
        attempt.reason = file.reason;
        return attempt;
    }
    attempt.reason = waitForLock(file.fd, timeoutMs);
    if (attempt.reason.isEmpty())
        attempt.lock = FileLock(file.fd);
    else
        ::close(file.fd);
    return attempt;
}

} // namespace zentora::store
