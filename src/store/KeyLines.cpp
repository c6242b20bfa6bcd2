#include "store/KeyLines.h"

#include "store/EntryLine.h"
#include "store/Profile.h"

#include <algorithm>
#include <iconv.h>

namespace zentora::store::keylines {

using namespace keyscan;

namespace {

// The line a candidate hit stands in, when it is the key's line: only
// blanks before the key, only blanks between it and the "=".
struct KeyLine {
    qsizetype start = 0;
    qsizetype equals = 0;
    qsizetype end = 0;
};

std::optional<KeyLine> keyLineAt(const Scanner &scan, qsizetype hit, qsizetype size)
{
    const char *d = scan.data();
    const qsizetype start = scan.lineStart(hit);
    for (qsizetype i = start; i < hit; ++i)
        if (!isBlank(uchar(d[i])))
            return std::nullopt;
    // The line splits at its first "=", which no byte of the key is.
    const qsizetype end = scan.lineEnd(hit);
    qsizetype i = hit + size;
    while (i < end && isBlank(uchar(d[i])))
        ++i;
    if (i >= end || d[i] != '=')
        return std::nullopt;
    return KeyLine{start, i, end};
}

// A value as the profile read hands it out, before its cut: to a NUL,
// trimmed, one pair of outer quotes removed.
QByteArrayView profileValue(QByteArrayView raw)
{
    if (const qsizetype nul = raw.indexOf('\0'); nul >= 0)
        raw = raw.first(nul);
    while (!raw.isEmpty() && isBlank(uchar(raw.front())))
        raw = raw.sliced(1);
    while (!raw.isEmpty() && isBlank(uchar(raw.back())))
        raw.chop(1);
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        raw = raw.sliced(1, raw.size() - 2);
    return raw;
}

// The fourth field (the real path) of a value, empty when it has none.
QByteArrayView fourthField(QByteArrayView value)
{
    qsizetype at = -1;
    for (int commas = 0; commas < 3; ++commas) {
        at = value.indexOf(',', at + 1);
        if (at < 0)
            return {};
    }
    return value.sliced(at + 1);
}

// A non-ASCII key as code page 932 writes it, converted on its own: the
// decoder's whole table is built only for a line that is decoded.
std::optional<QByteArray> cp932Key(const QByteArray &utf8)
{
    if (!hasHighByte(utf8))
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

} // namespace

std::vector<Needle> needlesFor(const QString &path, bool mayBeCp932)
{
    std::vector<Needle> out;
    for (const QString &key : {makeEntryKey(path), path.toLower()}) {
        if (key.contains(u'=')
            || std::any_of(out.cbegin(), out.cend(), [&](const Needle &n) { return n.key == key; }))
            continue;
        out.push_back({key, key.toUtf8(), LineCodec::Utf8});
        if (mayBeCp932)
            if (std::optional<QByteArray> cp932 = cp932Key(out.back().bytes))
                out.push_back({key, std::move(*cp932), LineCodec::Cp932});
    }
    return out;
}

KeyedEntry entryOfValue(QByteArrayView value)
{
    while (value.endsWith(' '))
        value.chop(1);
    if (value.isEmpty())
        return {};
    return KeyedEntry{true, positionOfValue(value)};
}

std::optional<QByteArrayView> entryValueAt(const Scanner &scan, qsizetype hit, const Needle &needle,
                                           const QString &path)
{
    const std::optional<KeyLine> line = keyLineAt(scan, hit, needle.bytes.size());
    if (!line)
        return std::nullopt;
    const char *d = scan.data();
    // The bytes matched as folded bytes; the key is compared as text.
    const QString name = decodeLine(d + line->start, line->equals - line->start, needle.codec);
    if (!profileNamesEqual(trimProfileBlanks(name), needle.key))
        return std::nullopt;
    const QByteArrayView value
        = profileValue(QByteArrayView(d + line->equals + 1, line->end - line->equals - 1));
    // The real path decides which file a line is, as in the list: the
    // fourth field, else the key's own path. Files whose names differ
    // only in letter case are different entries.
    const QByteArrayView real = fourthField(value);
    const QString realPath = real.isEmpty() ? keyToDisplayPath(trimProfileBlanks(name).toString())
                                            : decodeLine(real.data(), real.size(), needle.codec);
    if (realPath != path)
        return std::nullopt;
    return value;
}

EntryLineSearch::EntryLineSearch(const QString &path, std::vector<Needle> needles)
    : m_path(path)
    , m_needles(std::move(needles))
{
    for (const Needle &n : m_needles)
        m_searches.emplace_back(n.bytes);
}

std::optional<EntryLineSearch::Hit> EntryLineSearch::first(const Scanner &scan, qsizetype from,
                                                           qsizetype to) const
{
    std::optional<Hit> best;
    for (size_t i = 0; i < m_needles.size(); ++i) {
        // Hits of one needle come in file order, and so do their lines.
        const qsizetype end = best ? std::min(to, best->at) : to;
        for (std::optional<qsizetype> hit = m_searches[i].find(scan.data(), from, end); hit;
             hit = m_searches[i].find(scan.data(), *hit + 1, end)) {
            if (const std::optional<QByteArrayView> value
                = entryValueAt(scan, *hit, m_needles[i], m_path)) {
                best = Hit{*hit, *value};
                break;
            }
        }
    }
    return best;
}

} // namespace zentora::store::keylines
