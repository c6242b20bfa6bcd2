#include "store/SafeFile.h"

#include "store/FileSystem.h"
#include "store/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentora::store {

namespace {

WriteResult failure(int err)
{
    return writeFailure(reasonText(err));
}

// Closes the descriptor and, unless released, removes the temporary file.
class TempFile final {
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

QByteArray tempPrefix(const QFileInfo &target)
{
    return "." + QFile::encodeName(target.fileName()) + ".tmp-";
}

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

} // namespace zentora::store
