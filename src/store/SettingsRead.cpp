#include "store/SettingsRead.h"

#include "store/FileSystem.h"
#include "store/Parallel.h"
#include "store/SystemErrors.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace zentora::store {

QString tooLargeText()
{
    return QStringLiteral("ファイルが大きすぎます (%1 MB まで)。")
        .arg(kMaxSettingsBytes / (1024 * 1024));
}

int openSettingsFileForReading(const QString &path, ReadResult &r, qsizetype &size)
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

ReadResult readSettingsFileInPieces(const QString &path,
                                    const std::function<bool(QByteArrayView)> &onPiece)
{
    ReadResult r;
    qsizetype size = 0;
    const Descriptor fd(openSettingsFileForReading(path, r, size));
    if (fd.get() < 0)
        return r;
    // One buffer, used again for every piece: a large file costs neither
    // its size in memory nor the faults of touching so much new memory.
    QByteArray buffer(std::min<qsizetype>(qsizetype(1) << 20, std::max<qsizetype>(size, 4096)),
                      Qt::Uninitialized);
    qsizetype total = 0;
    for (;;) {
        const ssize_t n = readRetrying(fd.get(), buffer.data(), size_t(buffer.size()));
        if (n < 0) {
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

namespace {

// Reads all of a large file's `data.size()` bytes in parts, one a thread:
// touching that much new memory costs more than the copy itself, and the
// page faults of several threads are taken side by side. False when a part
// came short (the file shrank, or a read failed): the caller reads it all
// again, the plain way.
bool readInParts(int fd, QByteArray &data)
{
    const size_t n = size_t(data.size());
    const std::vector<size_t> bounds = partBounds(n, partsFor(n, size_t(4) << 20));
    std::vector<char> whole(bounds.size() - 1, 0);
    onThreads(bounds.size() - 1, [&](size_t p) {
        size_t at = bounds[p];
        while (at < bounds[p + 1]) {
            const ssize_t got = ::pread(fd, data.data() + at, bounds[p + 1] - at, off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return;
            at += size_t(got);
        }
        whole[p] = 1;
    });
    return std::all_of(whole.cbegin(), whole.cend(), [](char w) { return w != 0; })
        && ::lseek(fd, off_t(n), SEEK_SET) == off_t(n);
}

} // namespace

ReadResult readSettingsFile(const QString &path)
{
    ReadResult r;
    qsizetype size = 0;
    const Descriptor fd(openSettingsFileForReading(path, r, size));
    if (fd.get() < 0)
        return r;
    const auto tooLarge = tooLargeText;
    QByteArray data(size, Qt::Uninitialized);
    qsizetype have = 0;
    if (size >= (qsizetype(8) << 20) && readInParts(fd.get(), data)) {
        have = size;
    } else if (::lseek(fd.get(), 0, SEEK_SET) != 0) {
        r.error = reasonText(errno);
        return r;
    }
    for (;;) {
        if (have == data.size()) {
            // Usually all of it is in. A small read past what fstat gave says
            // so without doubling a buffer the catalogue keeps for its life;
            // a file that grew since (or a /proc file, sized 0) reads on,
            // within the bound.
            char probe[4096];
            const ssize_t more = readRetrying(fd.get(), probe, sizeof probe);
            if (more < 0) {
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
        const ssize_t n = readRetrying(fd.get(), data.data() + have, size_t(data.size() - have));
        if (n < 0) {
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

namespace {

// Whether [from, to) of the open file holds the same bytes as `bytes` there;
// nullopt when a read fails.
std::optional<bool> partHolds(int fd, const QByteArray &bytes, qsizetype from, qsizetype to)
{
    QByteArray chunk(std::min<qsizetype>(qsizetype(1) << 20, std::max<qsizetype>(to - from, 1)),
                     Qt::Uninitialized);
    for (qsizetype at = from; at < to;) {
        const size_t want = size_t(std::min(chunk.size(), to - at));
        ssize_t n;
        do
            n = ::pread(fd, chunk.data(), want, off_t(at));
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return std::nullopt;
        if (n == 0 || std::memcmp(chunk.constData(), bytes.constData() + at, size_t(n)) != 0)
            return false; // shorter than it was a moment ago, or other bytes
        at += n;
    }
    return true;
}

} // namespace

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
    // A large file is compared by several threads, each over its own part.
    const size_t n = size_t(bytes.size());
    const std::vector<size_t> bounds = partBounds(n, partsFor(n, size_t(4) << 20));
    std::vector<std::optional<bool>> same(bounds.size() - 1);
    onThreads(same.size(), [&](size_t p) {
        same[p] = partHolds(fd.get(), bytes, qsizetype(bounds[p]), qsizetype(bounds[p + 1]));
    });
    for (const std::optional<bool> &s : same)
        if (s != true)
            return s;
    // Nothing after the end: a file that grew since is another file.
    char more;
    ssize_t after;
    do
        after = ::pread(fd.get(), &more, 1, off_t(n));
    while (after < 0 && errno == EINTR);
    if (after < 0)
        return std::nullopt;
    return after == 0;
}

} // namespace zentora::store
