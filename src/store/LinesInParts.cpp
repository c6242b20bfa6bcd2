#include "store/LinesInParts.h"

#include "store/Parallel.h"
#include "store/SettingsRead.h"
#include "store/SystemErrors.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zentora::store {

namespace {

ssize_t preadRetrying(int fd, char *to, size_t size, qsizetype at)
{
    ssize_t n;
    do
        n = ::pread(fd, to, size, off_t(at));
    while (n < 0 && errno == EINTR);
    return n;
}

// One part's reading: the lines that start in [from, to), read on from
// `from` (or the byte before it, to see whether a line starts there) until
// the last of them has ended.
class PartReader {
public:
    PartReader(int fd, size_t part, qsizetype from, qsizetype to, bool atLineStart,
               const LinesOfPart &onLines)
        : m_fd(fd)
        , m_part(part)
        , m_to(to)
        , m_at(atLineStart ? from : from - 1)
        , m_started(atLineStart)
        , m_onLines(onLines)
    {
    }

    // Reads with a buffer of `chunk`; an errno, or 0.
    int run(qsizetype chunk)
    {
        QByteArray buffer(chunk, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = preadRetrying(m_fd, buffer.data(), size_t(chunk), m_at);
            if (n < 0)
                return errno;
            const qsizetype base = m_at;
            m_at += n;
            if (m_at > kMaxSettingsBytes)
                return EFBIG;
            if (n == 0) {
                if (!m_pending.isEmpty())
                    m_onLines(m_part, m_pendingAt, m_pending);
                return 0;
            }
            if (!take(QByteArrayView(buffer.constData(), n), base))
                return 0;
        }
    }

private:
    // The bytes read at `base`; false once every line of the part is handed on.
    bool take(QByteArrayView bytes, qsizetype base)
    {
        if (!m_started) {
            // The part's first line starts after the first line end from
            // the byte before the part's bound on.
            const qsizetype eol = lineEndFrom(bytes, 0);
            if (eol < 0)
                return base + bytes.size() < m_to;
            if (base + eol + 1 >= m_to)
                return false;
            m_started = true;
            bytes = bytes.sliced(eol + 1);
            base += eol + 1;
        }
        if (!m_pending.isEmpty()) {
            const qsizetype eol = lineEndFrom(bytes, 0);
            if (eol < 0) {
                m_pending.append(bytes);
                return true;
            }
            m_pending.append(bytes.first(eol + 1));
            m_onLines(m_part, m_pendingAt, m_pending);
            m_pending.clear();
            bytes = bytes.sliced(eol + 1);
            base += eol + 1;
        }
        if (base >= m_to)
            return false;
        const qsizetype last = lastLineEnd(bytes);
        if (last < 0) {
            m_pending = bytes.toByteArray();
            m_pendingAt = base;
            return true;
        }
        if (base + last + 1 >= m_to) {
            // Up to the line end after which the next part's lines start.
            const qsizetype cut = lineEndFrom(bytes, m_to - 1 - base);
            m_onLines(m_part, base, bytes.first(cut + 1));
            return false;
        }
        m_onLines(m_part, base, bytes.first(last + 1));
        if (last + 1 < bytes.size()) {
            m_pending = bytes.sliced(last + 1).toByteArray();
            m_pendingAt = base + last + 1;
        }
        return true;
    }

    int m_fd;
    size_t m_part;
    qsizetype m_to;
    qsizetype m_at;
    bool m_started;
    const LinesOfPart &m_onLines;
    QByteArray m_pending; // a line the buffer's end cut, and where it starts
    qsizetype m_pendingAt = 0;
};

} // namespace

qsizetype lineEndFrom(QByteArrayView bytes, qsizetype from)
{
    for (qsizetype i = std::max<qsizetype>(from, 0); i < bytes.size(); ++i)
        if (bytes[i] == '\n' || bytes[i] == '\r')
            return i;
    return -1;
}

qsizetype lastLineEnd(QByteArrayView bytes)
{
    for (qsizetype i = bytes.size(); i-- > 0;)
        if (bytes[i] == '\n' || bytes[i] == '\r')
            return i;
    return -1;
}

QString readLinesInParts(int fd, qsizetype bodyStart, size_t parts, qsizetype chunk,
                         const LinesOfPart &onLines)
{
    struct stat st { };
    const qsizetype size = ::fstat(fd, &st) == 0 ? qsizetype(st.st_size) : 0;
    parts = std::max<size_t>(parts, 1);
    chunk = std::max<qsizetype>(chunk, 1);
    const qsizetype body = std::min(bodyStart, size);
    const std::vector<size_t> bounds = partBounds(size_t(size - body), parts);
    std::vector<int> errors(parts, 0);
    onThreads(parts, [&](size_t p) {
        // The last part reads on to the file's end, however far it grew.
        const qsizetype to = p + 1 == parts ? std::numeric_limits<qsizetype>::max()
                                            : body + qsizetype(bounds[p + 1]);
        const qsizetype from = body + qsizetype(bounds[p]);
        PartReader reader(fd, p, from, to, from == body, onLines);
        errors[p] = reader.run(chunk);
    });
    for (const int e : errors) {
        if (e == EFBIG)
            return tooLargeText();
        if (e != 0)
            return reasonText(e);
    }
    return {};
}

} // namespace zentora::store
