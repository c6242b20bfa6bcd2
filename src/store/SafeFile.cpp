#include "store/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentora::store {

namespace {

QString SystemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

WriteResult Failure(int err)
{
    return WriteResult{false, SystemReason(err)};
}

// Closes the descriptor and, unless released, removes the temporary file.
class TempFile {
public:
    TempFile(int fd, QByteArray name) : m_fd(fd), m_name(std::move(name)) {}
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

bool WriteAll(int fd, const char *data, qsizetype size)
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
QString FinalTarget(const QString &path)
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
int MakePathError(const QString &folder)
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

} // namespace

QString UpToNul(const QString &path)
{
    const qsizetype nul = path.indexOf(QChar(0));
    return nul < 0 ? path : path.left(nul);
}

ReadResult ReadWholeFile(const QString &path)
{
    ReadResult r;
    const QString name = UpToNul(path);
    QFile file(name);
    if (name.isEmpty() || !QFileInfo::exists(name))
        return r;
    r.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = file.errorString();
        return r;
    }
    r.data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        r.error = file.errorString();
        r.data.clear();
        return r;
    }
    r.ok = true;
    return r;
}

WriteResult WriteFileAtomically(const QString &path, const QByteArray &data)
{
    const QString clean = UpToNul(path);
    if (clean.isEmpty())
        return Failure(ENOENT);
    const QString target = FinalTarget(clean);
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return Failure(MakePathError(folder));

    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool hadOld = ::stat(targetName.constData(), &old) == 0;

    int fd = -1;
    QByteArray tempName;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = QFile::encodeName(folder) + "/." + QFile::encodeName(info.fileName())
            + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        // 0666 less the umask, like any new file; an old file's mode follows.
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return Failure(errno);
    }
    if (fd < 0)
        return Failure(EEXIST);
    TempFile temp(fd, tempName);

    if (hadOld) {
        if (::fchmod(temp.fd(), old.st_mode & 07777) != 0)
            return Failure(errno);
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            // Keeping the owner is only possible for root; otherwise the
            // new file is ours, as any editor's would be.
            [[maybe_unused]] const int ignored = ::fchown(temp.fd(), old.st_uid, old.st_gid);
        }
    }
    if (!WriteAll(temp.fd(), data.constData(), data.size()))
        return Failure(errno);
    if (::fsync(temp.fd()) != 0)
        return Failure(errno);
    if (temp.close() != 0)
        return Failure(errno);
    if (::rename(temp.name().constData(), targetName.constData()) != 0)
        return Failure(errno);
    temp.release();

    // Make the rename itself durable.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

} // namespace zentora::store
