#include "store/TextFile.h"
#include "store/LineEvidence.h"
#include "store/Parallel.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace zentora::store {

TextFile::TextFile(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    if (m_bytes.startsWith(QByteArrayView(kUtf16Mark, kUtf16MarkSize))) {
        m_encoding = FileEncoding::Utf16;
        m_bodyStart = kUtf16MarkSize;
    } else if (m_bytes.startsWith(QByteArrayView(kUtf8Mark, kUtf8MarkSize))) {
        m_encoding = FileEncoding::Utf8; // marked UTF-8 is UTF-8 whatever follows
        m_bodyStart = kUtf8MarkSize;
    } else {
        // A file from Windows is code page 932 even where its bytes so far
        // are also UTF-8 (ASCII, or half-width katakana that pass for it):
        // new text in it stays code page 932.
        m_encoding = isPlainUtf8File(m_bytes) ? FileEncoding::Utf8 : FileEncoding::Legacy;
    }
}

QByteArray TextFile::lineEnd() const
{
    QByteArray eol;
    forEachLine([&](const LineSpan &line) {
        if (line.eolSize == 0)
            return true;
        eol = m_bytes.mid(line.start + line.size, line.eolSize);
        return false;
    });
    if (eol.isEmpty())
        eol = m_encoding == FileEncoding::Utf16 ? QByteArray("\n\0", 2) : QByteArray("\n");
    return eol;
}

qsizetype TextFile::lineStartFrom(qsizetype at, qsizetype to) const
{
    if (at <= m_bodyStart)
        return m_bodyStart;
    const char *d = m_bytes.constData();
    // Every CR and LF ends a line (a CR before an LF with it), so the byte
    // before `at` tells whether a line starts there.
    for (qsizetype i = at - 1; i < to; ++i) {
        if (d[i] == '\n')
            return i + 1;
        if (d[i] == '\r')
            return i + 1 < to && d[i + 1] == '\n' ? i + 2 : i + 1;
    }
    return to;
}

char16_t TextFile::unit(const LineSpan &line, qsizetype i) const
{
    if (m_encoding == FileEncoding::Utf16)
        return qFromLittleEndian<quint16>(m_bytes.constData() + line.start + 2 * i);
    return char16_t(uchar(m_bytes[line.start + i]));
}

std::optional<LineCodec> codecOfEveryLine(FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Utf8:
        return LineCodec::Utf8;
    case FileEncoding::Utf16:
        return LineCodec::Utf16;
    case FileEncoding::Legacy:
        break;
    }
    return std::nullopt;
}

LineCodec TextFile::codecOf(const LineSpan &line) const
{
    if (const std::optional<LineCodec> codec = codecOfEveryLine(m_encoding))
        return *codec;
    return decideLegacyLine(m_bytes.constData() + line.start, line.size);
}

QString TextFile::text(qsizetype start, qsizetype size, LineCodec codec) const
{
    return decodeLine(m_bytes.constData() + start, size, codec);
}

QByteArray TextFile::convertedToUtf8() const
{
    if (m_encoding == FileEncoding::Utf8)
        return m_bytes;
    // `mustReadBack`: a line that is valid in neither encoding keeps its
    // bytes, so the file is still read line by line, where UTF-8 made only of
    // bytes A1-DF reads as half-width katakana: such a line keeps its bytes too.
    const auto convert = [this](bool mustReadBack) {
        QByteArray out;
        out.reserve(m_bytes.size() + m_bytes.size() / 2);
        forEachLine([&](const LineSpan &line) {
            const char *data = m_bytes.constData() + line.start;
            const LineCodec codec = codecOf(line);
            const bool decodes = codec == LineCodec::Utf16
                || (codec == LineCodec::Utf8 ? isValidUtf8(data, line.size)
                                             : isValidCp932(data, line.size));
            QByteArray utf8;
            if (decodes) {
                const QString decoded = text(line);
                utf8 = decoded.toUtf8();
                if (mustReadBack
                    && decodeLine(utf8.constData(), utf8.size(),
                                  decideLegacyLine(utf8.constData(), utf8.size()))
                        != decoded)
                    utf8 = QByteArray(data, line.size);
            }
            out += decodes ? utf8 : QByteArray(data, line.size);
            if (line.eolSize > 0)
                out += codec == LineCodec::Utf16
                    ? text(line.start + line.size, line.eolSize, codec).toUtf8()
                    : m_bytes.mid(line.start + line.size, line.eolSize);
            return true;
        });
        return out;
    };
    // With the UTF-8 mark: CR LF line ends would otherwise still say the
    // file came from Windows, and it would be read as code page 932 again.
    QByteArray out = convert(false);
    if (isValidUtf8(out))
        return QByteArray(kUtf8Mark, kUtf8MarkSize) + out;
    return convert(true);
}

QByteArray applySplices(const QByteArray &old, std::vector<Splice> splices)
{
    std::sort(splices.begin(), splices.end(),
              [](const Splice &a, const Splice &b) { return a.from < b.from; });
    qsizetype size = old.size();
    for (const Splice &s : splices)
        size += s.bytes.size() - (s.to - s.from);
    // The new file as runs of bytes, old and new, each where it goes.
    struct Run {
        const char *from;
        qsizetype size;
        qsizetype to;
    };
    std::vector<Run> runs;
    qsizetype at = 0;
    qsizetype out = 0;
    const auto run = [&](const char *from, qsizetype n) {
        if (n > 0)
            runs.push_back({from, n, out});
        out += n;
    };
    for (const Splice &s : splices) {
        run(old.constData() + at, s.from - at);
        run(s.bytes.constData(), s.bytes.size());
        at = s.to;
    }
    run(old.constData() + at, old.size() - at);
    QByteArray result(size, Qt::Uninitialized);
    // A large file is copied by several threads, each over its own part of
    // the result: the faults of touching so much new memory are most of the
    // cost, and they are taken side by side.
    const std::vector<size_t> bounds
        = partBounds(size_t(size), partsFor(size_t(size), size_t(8) << 20));
    char *dest = result.data();
    onThreads(bounds.size() - 1, [&](size_t p) {
        const qsizetype lo = qsizetype(bounds[p]);
        const qsizetype hi = qsizetype(bounds[p + 1]);
        for (const Run &r : runs) {
            const qsizetype a = std::max(lo, r.to);
            const qsizetype b = std::min(hi, r.to + r.size);
            if (a < b)
                std::memcpy(dest + a, r.from + (a - r.to), size_t(b - a));
        }
    });
    return result;
}

} // namespace zentora::store
