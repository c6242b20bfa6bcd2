#include "store/FileIo.h"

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

QString systemReason(int err)
{
    return QString::fromLocal8Bit(strerror(err));
}

WriteResult failure(int err)
{
    return {false, systemReason(err)};
}

// Writes all of it, going on after short writes and interruptions.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

ReadResult ReadWholeFile(const QString &path)
{
    ReadResult r;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        r.status = (err == ENOENT || err == ENOTDIR) ? ReadResult::Missing : ReadResult::Failed;
        if (r.status == ReadResult::Failed)
            r.error = systemReason(err);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        r.status = ReadResult::Failed;
        r.error = systemReason(EISDIR);
        return r;
    }
    if (st.st_size > 0)
        r.bytes.reserve(qsizetype(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            r.status = ReadResult::Failed;
            r.error = systemReason(err);
            r.bytes.clear();
            return r;
        }
        if (n == 0)
            break;
        r.bytes.append(buf, n);
    }
    ::close(fd);
    r.status = ReadResult::Ok;
    return r;
}

WriteResult ReplaceFileContent(const QString &path, const QByteArray &bytes)
{
    // Follow a symbolic link so that the link survives the rename.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty())
            target = resolved;
    }
    const QFileInfo targetInfo(target);
    const QString dir = targetInfo.absolutePath();
    if (!QDir().mkpath(dir))
        return {false, QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(dir))};

    const QByteArray nativeTarget = QFile::encodeName(target);
    struct stat old {};
    const bool hadOld = ::stat(nativeTarget.constData(), &old) == 0;
    // A file the user made read-only stays as it is, although the rename
    // would be allowed by the folder.
    if (hadOld && ::access(nativeTarget.constData(), W_OK) != 0)
        return failure(errno);

    // A name of our own beside the file; O_EXCL keeps two writers apart.
    int fd = -1;
    QByteArray tmp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = QFile::encodeName(dir + QLatin1Char('/') + QLatin1Char('.') + targetInfo.fileName()
                                + QStringLiteral(".tmp") + QString::number(QRandomGenerator::global()->generate(), 36));
        fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return failure(errno);
    }
    if (fd < 0)
        return failure(EEXIST);

    const auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmp.constData());
        return failure(err);
    };
    if (hadOld) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return abandon(errno);
        // Keep the owner too when we may (we run as that user, or as root).
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
            return abandon(errno);
    }
    if (!writeAll(fd, bytes))
        return abandon(errno);
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.constData());
        return failure(err);
    }
    if (::rename(tmp.constData(), nativeTarget.constData()) != 0) {
        const int err = errno;
        ::unlink(tmp.constData());
        return failure(err);
    }
    // Make the rename itself durable.
    const int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

} // namespace zentora::store
