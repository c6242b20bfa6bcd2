#pragma once

#include "store/TextCodec.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace zentora::store {

// How a settings file as a whole is written. A file that is not UTF-8 from
// end to end is a legacy file: code page 932 from the program's Windows days,
// where a line added by a UTF-8 editor is still read as UTF-8.
enum class FileEncoding { Utf8, Legacy, Utf16 };

// The one codec of every line of a file in `encoding`; none for a legacy
// file, where each line has its own.
[[nodiscard]] std::optional<LineCodec> codecOfEveryLine(FileEncoding encoding);

// One line of a file, as byte offsets into it.
struct LineSpan {
    qsizetype start = 0; // the line's first byte
    qsizetype size = 0; // bytes of the line without its end
    qsizetype eolSize = 0; // bytes of the line end; 0 for a last line without one
    qsizetype end() const { return start + size + eolSize; }
};

// The bytes of a settings file read as lines, which is all any reader or
// writer of the file sees of it. Nothing is decoded until asked for, so a
// large catalogue costs its bytes and nothing more.
class TextFile final {
public:
    TextFile() = default; // a new, empty file: UTF-8 with LF line ends
    explicit TextFile(QByteArray bytes);
    // Bytes already known to be in `encoding`: a change that keeps the file so
    // need not look at every byte again.
    TextFile(QByteArray bytes, FileEncoding encoding, qsizetype bodyStart)
        : m_bytes(std::move(bytes))
        , m_encoding(encoding)
        , m_bodyStart(bodyStart)
    {
    }

    const QByteArray &bytes() const { return m_bytes; }
    FileEncoding encoding() const { return m_encoding; }
    qsizetype bodyStart() const { return m_bodyStart; } // after a byte-order mark
    int unitSize() const { return m_encoding == FileEncoding::Utf16 ? 2 : 1; }
    // The line end that added lines get: the file's first one, encoded.
    QByteArray lineEnd() const;

    // Calls `onLine(LineSpan)` for every line, in order; it returns false to
    // stop. Lines end at CR LF, LF or CR.
    template <typename OnLine> void forEachLine(OnLine &&onLine) const
    {
        forEachLineIn(m_bodyStart, m_bytes.size(), onLine);
    }
    // The same for the lines in bytes [from, to): `from` starts a line and
    // `to` is the file's end or follows a line end, so that these are lines
    // of the whole file too.
    template <typename OnLine>
    void forEachLineIn(qsizetype from, qsizetype to, OnLine &&onLine) const;
    // The first line start at or after byte `at` (after the body's start) in
    // a file of one-byte units, never inside a CR LF; `to` when there is none
    // before it.
    [[nodiscard]] qsizetype lineStartFrom(qsizetype at, qsizetype to) const;

    // Code unit `i` of a line (a byte, or a UTF-16 unit).
    char16_t unit(const LineSpan &line, qsizetype i) const;
    qsizetype units(const LineSpan &line) const { return line.size / unitSize(); }

    LineCodec codecOf(const LineSpan &line) const;
    QString text(const LineSpan &line) const { return text(line.start, line.size, codecOf(line)); }
    QString text(qsizetype start, qsizetype size, LineCodec codec) const;

    // The whole file as UTF-8, every line converted from what it is read as.
    // A line that is valid in no encoding keeps its bytes, and so does a
    // line that would then read otherwise: nothing is lost.
    QByteArray convertedToUtf8() const;

private:
    QByteArray m_bytes;
    FileEncoding m_encoding = FileEncoding::Utf8;
    qsizetype m_bodyStart = 0;
};

// Bytes [from, to) of a file replaced by `bytes`.
struct Splice {
    qsizetype from = 0;
    qsizetype to = 0;
    QByteArray bytes;
};

// The file with the splices made: they are sorted by position and do not
// overlap; every byte outside them is copied as it was.
QByteArray applySplices(const QByteArray &old, std::vector<Splice> splices);

template <typename OnLine>
void TextFile::forEachLineIn(qsizetype first, qsizetype to, OnLine &&onLine) const
{
    const char *d = m_bytes.constData();
    const qsizetype n = to;
    qsizetype start = first;
    if (m_encoding == FileEncoding::Utf16) {
        const qsizetype even = n - ((n - start) & 1);
        qsizetype i = start;
        while (i < even) {
            const uchar lo = uchar(d[i]);
            if (d[i + 1] != 0 || (lo != '\n' && lo != '\r')) {
                i += 2;
                continue;
            }
            qsizetype eol = 2;
            if (lo == '\r' && i + 3 < even && d[i + 2] == '\n' && d[i + 3] == 0)
                eol = 4;
            if (!onLine(LineSpan{start, i - start, eol}))
                return;
            i += eol;
            start = i;
        }
        if (start < n)
            onLine(LineSpan{start, n - start, 0});
        return;
    }
    // The next LF and the next CR, each searched for (with memchr) only once
    // the line ends have passed the one found last: linear in any form of
    // line end, and a file without CRs is searched for them once.
    qsizetype nextLf = -1;
    qsizetype nextCr = -1;
    const auto next = [d, n](char c, qsizetype &found, qsizetype from) {
        if (found < from) {
            const void *hit = std::memchr(d + from, c, size_t(n - from));
            found = hit ? static_cast<const char *>(hit) - d : n;
        }
        return found;
    };
    qsizetype i = start;
    while (i < n) {
        const qsizetype end = std::min(next('\n', nextLf, i), next('\r', nextCr, i));
        if (end >= n)
            break;
        qsizetype eol = 1;
        if (d[end] == '\r' && end + 1 < n && d[end + 1] == '\n')
            eol = 2;
        if (!onLine(LineSpan{start, end - start, eol}))
            return;
        i = end + eol;
        start = i;
    }
    if (start < n)
        onLine(LineSpan{start, n - start, 0});
}

} // namespace zentora::store
