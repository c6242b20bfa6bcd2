#include "store/EntryLookup.h"

#include "store/EntryScan.h"
#include "store/TextCodec.h"
#include "store/TextFile.h"

#include <algorithm>
#include <cstring>
#include <iconv.h>

namespace zentora::store {

namespace {

// How the catalogue reads the line: UTF-8 in a file that is UTF-8 from end to
// end, else as classifyLegacyLine says. Only a line that is both (two
// half-width katakana can pass for one UTF-8 character) needs the whole
// file's answer, asked for then.
class LineCodecs {
public:
    LineCodecs(const QByteArray &bytes, bool markedUtf8)
        : m_bytes(bytes)
        , m_markedUtf8(markedUtf8)
    {
    }

    LineCodec of(const char *line, qsizetype size)
    {
        if (m_markedUtf8)
            return LineCodec::Utf8;
        const LineCodec codec = classifyLegacyLine(line, size);
        if (codec == LineCodec::Utf8 || !isValidUtf8(line, size))
            return codec;
        if (!m_fileIsUtf8)
            m_fileIsUtf8 = isValidUtf8(m_bytes);
        return *m_fileIsUtf8 ? LineCodec::Utf8 : LineCodec::Cp932;
    }

private:
    const QByteArray &m_bytes;
    bool m_markedUtf8;
    std::optional<bool> m_fileIsUtf8;
};

// The path as code page 932 writes it, for finding the lines that may hold
// it: converted on its own, so that the decoder's full table is built only
// for a line that is decoded in it.
std::optional<QByteArray> cp932Bytes(const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    if (std::all_of(utf8.cbegin(), utf8.cend(), [](char c) { return uchar(c) < 0x80; }))
        return std::nullopt; // the same bytes as in UTF-8
    const iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QByteArray out(utf8.size() * 2, Qt::Uninitialized);
    char *in = const_cast<char *>(utf8.constData());
    char *to = out.data();
    size_t inLeft = size_t(utf8.size());
    size_t outLeft = size_t(out.size());
    const bool ok = iconv(cd, &in, &inLeft, &to, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

// Where `needle` occurs in the file, found with one search over the whole
// file rather than one per line: asked in order, for lines further and
// further on.
class Occurrences {
public:
    Occurrences(const QByteArray &bytes, std::optional<QByteArray> needle)
        : m_bytes(bytes)
        , m_needle(std::move(needle))
    {
    }
    // Whether it occurs inside [start, start + size).
    bool within(qsizetype start, qsizetype size)
    {
        if (!m_needle || m_needle->isEmpty())
            return false;
        if (m_next < start) {
            const void *hit = memmem(m_bytes.constData() + start, size_t(m_bytes.size() - start),
                                     m_needle->constData(), size_t(m_needle->size()));
            m_next = hit ? static_cast<const char *>(hit) - m_bytes.constData() : m_bytes.size();
        }
        return m_next + m_needle->size() <= start + size;
    }

private:
    const QByteArray &m_bytes;
    std::optional<QByteArray> m_needle;
    qsizetype m_next = -1;
};

} // namespace

std::optional<Entry> lookUpEntry(const QByteArray &bytes, const QString &path)
{
    std::optional<Entry> found;
    const auto matches = [&](const QString &text) {
        std::optional<Entry> entry = parseEntryLine(text);
        if (!entry || entry->path != path)
            return false;
        found = std::move(entry);
        return true;
    };

    if (bytes.startsWith(QByteArrayView(kUtf16Mark, kUtf16MarkSize)) && bytes.size() % 2 == 0) {
        // Rare enough to be read as the catalogue reads it.
        const TextFile file(bytes);
        forEachEntryLine(file, [&](const LineSpan &line) { return !matches(file.text(line)); });
        return found;
    }

    const bool marked = bytes.startsWith(QByteArrayView(kUtf8Mark, kUtf8MarkSize));
    // Lines are found in single bytes alike in UTF-8 and code page 932: the
    // scan needs no knowledge of the encoding, so none is worked out.
    const TextFile file(bytes, FileEncoding::Utf8, marked ? kUtf8MarkSize : 0);
    // The path's bytes in either encoding a line may be in; a key with an
    // escape ("%2c") holds them only in the decoded text.
    Occurrences utf8(bytes, path.toUtf8());
    Occurrences cp932(bytes, marked ? std::nullopt : cp932Bytes(path));
    Occurrences escape(bytes, QByteArray("%"));
    LineCodecs codecs(bytes, marked);
    forEachEntryLine(file, [&](const LineSpan &line) {
        const char *data = bytes.constData() + line.start;
        if (!utf8.within(line.start, line.size) && !cp932.within(line.start, line.size)
            && !escape.within(line.start, line.size))
            return true;
        return !matches(decodeLine(data, line.size, codecs.of(data, line.size)));
    });
    return found;
}

} // namespace zentora::store
