#include "store/SafeFile.h"

#include "store/Logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentora::store {

namespace {

WriteResult failure(int err)
{
    return writeFailure(reasonText(err));
}

// Closes the descriptor and, unless released, removes the temporary file.
class TempFile {
public:
    TempFile(int fd, QByteArray name)
        : m_fd(fd)
        , m_name(std::move(name))
    {
    }
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    int fd() const { return m_fd; }
    const QByteArray &name() const { return m_name; }
    int close()
    {
        const int r = ::close(m_fd);
        m_fd = -1;
        return r;
    }
    void release() { m_name.clear(); }

private:
    int m_fd;
    QByteArray m_name;
};

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The file a path finally names, following symbolic links; the path itself
// when it does not exist yet.
QString finalTarget(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        // A dangling link: write where it points, so the link stays a link.
        return info.symLinkTarget();
    }
    return info.absoluteFilePath();
}

// mkpath does not say why it failed: repeat the first step that failed to
// learn the system's reason.
int makePathError(const QString &folder)
{
    QString existing = folder;
    QString child;
    while (!QFileInfo::exists(existing)) {
        child = existing;
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            break;
        existing = parent;
    }
    if (!QFileInfo(existing).isDir())
        return ENOTDIR;
    if (child.isEmpty() || ::mkdir(QFile::encodeName(child).constData(), 0777) == 0)
        return EIO;
    return errno;
}

QByteArray tempPrefix(const QFileInfo &target)
{
    return "." + QFile::encodeName(target.fileName()) + ".tmp-";
}

} // namespace

QString reasonText(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが許可されていません。");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空き容量が足りません。");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです。");
    case ENOTDIR:
        return QStringLiteral("パスの途中にフォルダではないものがあります。");
    case EISDIR:
        return QStringLiteral("ファイルではなくフォルダです。");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます。");
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダが見つかりません。");
    case ENAMETOOLONG:
        return QStringLiteral("パスが長すぎます。");
    case ELOOP:
        return QStringLiteral("シンボリックリンクが多すぎます。");
    case EIO:
        return QStringLiteral("入出力エラーが起きました。");
    default:
        break;
    }
    return QStringLiteral("システムのエラーです (%1: %2)。")
        .arg(err)
        .arg(QString::fromLocal8Bit(std::strerror(err)));
}

namespace {

QString tooLargeText()
{
    return QStringLiteral("ファイルが大きすぎます (%1 MB まで)。")
        .arg(kMaxSettingsBytes / (1024 * 1024));
}

// The settings file opened for reading, when it is a regular file within the
// size bound; `r` says why not otherwise. Its size in `size`.
int openSettingsFile(const QString &path, ReadResult &r, qsizetype &size)
{
    if (path.isEmpty())
        return -1;
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: a FIFO put in the file's place must not hang the program.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Not there yet (a dangling link, or a folder on the way that is a
        // file, included): the first write says what is wrong, if anything.
        if (errno == ENOENT || errno == ENOTDIR)
            return -1;
        r.exists = true;
        r.error = reasonText(errno);
        return -1;
    }
    r.exists = true;
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        r.error = reasonText(errno);
    else if (S_ISDIR(st.st_mode))
        r.error = reasonText(EISDIR);
    else if (!S_ISREG(st.st_mode))
        r.error = QStringLiteral("通常のファイルではありません。");
    else if (st.st_size > kMaxSettingsBytes)
        r.error = tooLargeText();
    if (!r.error.isEmpty()) {
        ::close(fd);
        return -1;
    }
    size = qsizetype(st.st_size);
    return fd;
}

} // namespace

ReadResult readSettingsFileInPieces(const QString &path,
                                    const std::function<bool(QByteArrayView)> &onPiece)
{
    ReadResult r;
    qsizetype size = 0;
    const Descriptor fd(openSettingsFile(path, r, size));
    if (fd.get() < 0)
        return r;
    // One buffer, used again for every piece: a large file costs neither
    // its size in memory nor the faults of touching so much new memory.
    QByteArray buffer(std::min<qsizetype>(qsizetype(1) << 20, std::max<qsizetype>(size, 4096)),
                      Qt::Uninitialized);
    qsizetype total = 0;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            r.error = reasonText(errno);
            return r;
        }
        total += n;
        if (total > kMaxSettingsBytes) {
            r.error = tooLargeText();
            return r;
        }
        if (n == 0 || !onPiece(QByteArrayView(buffer.constData(), n)))
            break;
    }
    r.ok = true;
    return r;
}

ReadResult readSettingsFile(const QString &path)
{
    ReadResult r;
    qsizetype size = 0;
    const Descriptor fd(openSettingsFile(path, r, size));
    if (fd.get() < 0)
        return r;
    const auto tooLarge = tooLargeText;
    QByteArray data(size, Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        if (have == data.size()) {
            // Usually all of it is in. A small read past what fstat gave says
            // so without doubling a buffer the catalogue keeps for its life;
            // a file that grew since (or a /proc file, sized 0) reads on,
            // within the bound.
            char probe[4096];
            const ssize_t more = ::read(fd.get(), probe, sizeof probe);
            if (more < 0) {
                if (errno == EINTR)
                    continue;
                r.error = reasonText(errno);
                return r;
            }
            if (more == 0)
                break;
            if (have + more > kMaxSettingsBytes) {
                r.error = tooLarge();
                return r;
            }
            data.resize(std::min<qsizetype>(
                kMaxSettingsBytes,
                std::max<qsizetype>(have + more, std::max<qsizetype>(4096, have * 2))));
            std::memcpy(data.data() + have, probe, size_t(more));
            have += more;
            continue;
        }
        const ssize_t n = ::read(fd.get(), data.data() + have, size_t(data.size() - have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            r.error = reasonText(errno);
            return r;
        }
        if (n == 0)
            break;
        have += n;
    }
    data.truncate(have);
    data.squeeze(); // a no-op unless the buffer grew or the file shrank
    r.data = std::move(data);
    r.ok = true;
    return r;
}

std::optional<bool> settingsFileHolds(const QString &path, const QByteArray &bytes)
{
    const Descriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return bytes.isEmpty();
        return std::nullopt;
    }
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (qint64(st.st_size) != bytes.size())
        return false;
    QByteArray chunk(qsizetype(1) << 20, Qt::Uninitialized);
    qsizetype at = 0;
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk.data(), size_t(chunk.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            return at == bytes.size();
        if (at + n > bytes.size()
            || std::memcmp(chunk.constData(), bytes.constData() + at, size_t(n)) != 0)
            return false;
        at += n;
    }
}

WriteResult writeFileAtomically(const QString &path, const QByteArray &data)
{
    if (path.isEmpty())
        return failure(ENOENT);
    const QString target = finalTarget(path);
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return failure(makePathError(folder));

    const QByteArray targetName = QFile::encodeName(target);
    struct stat old { };
    const bool hadOld = ::stat(targetName.constData(), &old) == 0;
    if (hadOld) {
        if (S_ISDIR(old.st_mode))
            return failure(EISDIR);
        // Replacing it would succeed, since the folder is writable; but a
        // file its owner made read-only is not ours to replace.
        if ((old.st_mode & 0222) == 0 || ::access(targetName.constData(), W_OK) != 0)
            return writeFailure(QStringLiteral("ファイルが読み取り専用です。"));
    }

    int fd = -1;
    QByteArray tempName;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = QFile::encodeName(folder) + '/' + tempPrefix(info)
            + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        // 0666 less the umask, like any new file; an old file's mode follows.
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return failure(errno);
    }
    if (fd < 0)
        return failure(EEXIST);
    TempFile temp(fd, tempName);

    if (hadOld) {
        if (::fchmod(temp.fd(), old.st_mode & 07777) != 0)
            return failure(errno);
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            // Keeping the owner is only possible for root; otherwise the
            // new file is ours, as any editor's would be.
            [[maybe_unused]] const int ignored = ::fchown(temp.fd(), old.st_uid, old.st_gid);
        }
    }
    if (!writeAll(temp.fd(), data.constData(), data.size()))
        return failure(errno);
    if (::fsync(temp.fd()) != 0)
        return failure(errno);
    if (temp.close() != 0)
        return failure(errno);
    if (::rename(temp.name().constData(), targetName.constData()) != 0)
        return failure(errno);
    temp.release();

    // Make the rename itself durable.
    const Descriptor dir(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return {};
}

namespace {

class Disk final : public FileAccess {
public:
    ReadResult read(const QString &path) override { return readSettingsFile(path); }
    std::optional<bool> holds(const QString &path, const QByteArray &bytes) override
    {
        return settingsFileHolds(path, bytes);
    }
    WriteResult replace(const QString &path, const QByteArray &data) override
    {
        return writeFileAtomically(path, data);
    }
};

} // namespace

FileAccess &diskFiles()
{
    static Disk disk;
    return disk;
}

void removeStaleTemporaries(const QString &path)
{
    const QFileInfo info(finalTarget(path));
    const QByteArray prefix = tempPrefix(info);
    QDir folder(info.absolutePath());
    const QStringList stale = folder.entryList({QFile::decodeName(prefix) + u'*'},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : stale) {
        if (::unlink(QFile::encodeName(folder.filePath(name)).constData()) == 0)
            qCInfo(lcStore) << "removed a temporary file left by an interrupted write:" << name;
    }
}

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
    // A fault of the lock file is told as its own, with the first error:
    // the retry read-only would otherwise hide why the first open failed.
    const auto lockFault = [&](const QString &why) {
        return QStringLiteral("ロックファイル %1 を使えません: %2")
            .arg(QFile::decodeName(lockName), why);
    };
    const auto lockReason = [](int error) {
        return error == ELOOP ? QStringLiteral("シンボリックリンクになっています。")
                              : reasonText(error);
    };
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | flags, 0600);
    const int firstError = errno;
    if (fd < 0 && (firstError == EACCES || firstError == EROFS))
        fd = ::open(lockName.constData(), O_RDONLY | flags);
    if (fd < 0) {
        attempt.reason = lockFault(lockReason(firstError));
        return attempt;
    }
    // A lock file of another user (anyone who can write the folder can
    // leave one) would let them hold every write back: it is replaced by
    // one of our own, or refused when it cannot be.
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        attempt.reason = lockFault(S_ISDIR(st.st_mode) ? reasonText(EISDIR)
                                       : S_ISREG(st.st_mode)
                                       ? reasonText(error)
                                       : QStringLiteral("通常のファイルではありません。"));
        return attempt;
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        if (::unlink(lockName.constData()) != 0) {
            attempt.reason
                = lockFault(QStringLiteral("別のユーザーのファイルで、置き換えられません。"));
            return attempt;
        }
        qCWarning(lcStore) << "replaced a lock file of another user:"
                           << QFile::decodeName(lockName);
        fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_EXCL | flags, 0600);
        if (fd < 0) {
            attempt.reason = lockFault(lockReason(errno));
            return attempt;
        }
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            attempt.lock = FileLock(fd);
            return attempt;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            attempt.reason = reasonText(errno);
            break;
        }
        if (waited.elapsed() >= timeoutMs) {
            attempt.reason = QStringLiteral("別のプログラムが設定ファイルに書き込んでいます。");
            break;
        }
        QThread::msleep(5);
    }
    ::close(fd);
    return attempt;
}

} // namespace zentora::store
