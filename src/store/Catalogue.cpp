#include "store/Catalogue.h"

#include "store/Logging.h"
#include "store/SafeFile.h"
#include "store/Settings.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

namespace zentora::store {

namespace {

// One entry line of the file, in 16 bytes: a large catalogue holds many.
// Offsets are bytes; `equals` and `comma` count from the line's start.
class Record {
public:
    Record() = default;
    Record(qsizetype start, qsizetype size, qsizetype eolSize, qsizetype equals, qsizetype comma,
           LineCodec codec)
        : start(quint32(start))
        , equals(quint32(equals))
        , comma(quint32(comma))
        , m_packed(quint32(size) | (quint32(eolSize) << 27) | (quint32(codec) << 30))
    {
    }
    static constexpr quint32 kMaxSize = (1u << 27) - 1;

    quint32 start = 0;
    quint32 equals = 0; // the first "="
    quint32 comma = 0; // the first "," after it: the end of the title

    quint32 size() const { return m_packed & kMaxSize; } // without the line end
    quint32 eolSize() const { return (m_packed >> 27) & 7; } // up to 4 (UTF-16 CR LF)
    void setEolSize(qsizetype eolSize)
    {
        m_packed = (m_packed & ~(7u << 27)) | (quint32(eolSize) << 27);
    }
    LineCodec codec() const { return LineCodec(m_packed >> 30); }
    LineSpan span() const { return LineSpan{start, size(), eolSize()}; }
    qsizetype end() const { return qsizetype(start) + size() + eolSize(); }

private:
    quint32 m_packed = 0; // size, line end's size, codec
};
static_assert(sizeof(Record) == 16);

bool asciiLineIs(const TextFile &file, const LineSpan &line, QLatin1StringView lower)
{
    if (file.units(line) != lower.size())
        return false;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        char16_t c = file.unit(line, i);
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != char16_t(uchar(lower[i].toLatin1())))
            return false;
    }
    return true;
}

// Byte offset (from the line's start) of the first code unit `u` at or
// after byte offset `from`; -1 when there is none.
qsizetype findUnit(const TextFile &file, const LineSpan &line, char16_t u, qsizetype from)
{
    const char *d = file.bytes().constData() + line.start;
    if (file.unitSize() == 1) {
        const void *hit = std::memchr(d + from, int(u), size_t(line.size - from));
        return hit ? static_cast<const char *>(hit) - d : -1;
    }
    for (qsizetype i = from / 2; i < line.size / 2; ++i)
        if (file.unit(line, i) == u)
            return 2 * i;
    return -1;
}

// The code units of a title one at a time, as the title's QString would hold
// them; `fallback` is set where that would take more than a plain loop (a
// character beyond the BMP, a malformed byte), and the caller then decodes.
class TitleUnits {
public:
    TitleUnits(const char *data, qsizetype size, LineCodec codec)
        : m_p(reinterpret_cast<const uchar *>(data))
        , m_end(m_p + size)
        , m_codec(codec)
    {
    }
    bool fallback = false;

    // -1 at the end.
    int next()
    {
        if (m_p >= m_end)
            return -1;
        if (m_codec == LineCodec::Utf16) {
            if (m_end - m_p < 2) {
                fallback = true;
                return -1;
            }
            const char16_t u = char16_t(m_p[0] | (m_p[1] << 8));
            m_p += 2;
            if (QChar::isSurrogate(u))
                fallback = true;
            return u;
        }
        const uchar b = *m_p;
        if (b < 0x80) {
            ++m_p;
            return b;
        }
        int more;
        char32_t cp;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            cp = b & 0x0F;
        } else {
            fallback = true; // beyond the BMP, or not UTF-8
            return -1;
        }
        if (m_end - m_p <= more) {
            fallback = true;
            return -1;
        }
        for (int i = 1; i <= more; ++i) {
            if ((m_p[i] & 0xC0) != 0x80) {
                fallback = true;
                return -1;
            }
            cp = (cp << 6) | (m_p[i] & 0x3F);
        }
        if ((more == 2 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF)) {
            fallback = true;
            return -1;
        }
        m_p += more + 1;
        return int(cp);
    }

private:
    const uchar *m_p;
    const uchar *m_end;
    LineCodec m_codec;
};

char16_t folded(int u)
{
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : char16_t(u);
    return char16_t(QChar::toCaseFolded(char32_t(u)));
}

} // namespace

struct Catalogue::Index {
    TextFile file;
    std::vector<Record> records; // in file order
    std::vector<quint32> order; // the list: records by title
    qsizetype insertAt = -1; // where a new entry line goes; -1: no [BitMapDB] yet
    bool insertNeedsEol = false; // the line before it has no line end
    bool lastLineLacksEol = false;
    QList<ProfileValue> system;

    // Records by path, built when first asked for.
    mutable std::vector<quint32> pathSlots; // record + 1; 0 is empty
    mutable bool pathSlotsBuilt = false;

    QString titleOf(const Record &r) const
    {
        const qsizetype from = r.start + r.equals + file.unitSize();
        return file.text(from, qsizetype(r.start) + r.comma - from, r.codec());
    }
    Entry entryOf(const Record &r) const
    {
        return parseEntryLine(file.text(r.start, r.size(), r.codec())).value_or(Entry{});
    }

    // The first folded code units of a title, padded with 0; not `exact`
    // where folding a unit alone would not be how titles compare.
    struct SortKey {
        std::array<char16_t, 8> units{};
        // Titles that compare in a way the units alone do not tell.
        static constexpr char16_t kInexact = 0xFFFF;
        bool exact() const { return units[0] != kInexact || units[1] != kInexact; }
        void setInexact() { units.fill(kInexact); }
    };
    SortKey sortKeyOf(const Record &r) const
    {
        SortKey key;
        const int u = file.unitSize();
        if (r.codec() == LineCodec::Cp932) {
            const QString t = titleOf(r);
            for (qsizetype i = 0; i < t.size() && i < qsizetype(key.units.size()); ++i) {
                if (t[i].isSurrogate()) {
                    key.setInexact();
                    break;
                }
                key.units[size_t(i)] = folded(t[i].unicode());
            }
            return key;
        }
        TitleUnits units(file.bytes().constData() + r.start + r.equals + u,
                         qsizetype(r.comma) - r.equals - u, r.codec());
        for (size_t i = 0; i < key.units.size(); ++i) {
            const int c = units.next();
            if (units.fallback) {
                key.setInexact();
                break;
            }
            if (c < 0)
                break;
            key.units[i] = folded(c);
        }
        return key;
    }

    bool titleLess(const Record &a, const Record &b) const
    {
        if (a.codec() != b.codec() || a.codec() == LineCodec::Cp932)
            return listLess(titleOf(a), titleOf(b));
        const int u = file.unitSize();
        const char *d = file.bytes().constData();
        const char *pa = d + a.start + a.equals + u;
        const char *pb = d + b.start + b.equals + u;
        const qsizetype na = qsizetype(a.comma) - a.equals - u;
        const qsizetype nb = qsizetype(b.comma) - b.equals - u;
        // Equal bytes are equal characters: skip the start both share (titles
        // of one set often do), back to where a character begins.
        qsizetype same = 0;
        const qsizetype n = std::min(na, nb);
        while (same < n && pa[same] == pb[same])
            ++same;
        if (u == 2)
            same &= ~qsizetype(1);
        else
            while (same > 0 && (uchar(pa[same]) & 0xC0) == 0x80)
                --same;
        TitleUnits ua(pa + same, na - same, a.codec());
        TitleUnits ub(pb + same, nb - same, b.codec());
        int caseDiff = 0;
        for (;;) {
            const int x = ua.next();
            const int y = ub.next();
            if (ua.fallback || ub.fallback)
                return listLess(titleOf(a), titleOf(b));
            if (x < 0 || y < 0) {
                if (x < 0 && y < 0)
                    return caseDiff < 0;
                return x < 0; // a folded prefix of the other sorts first
            }
            if (x == y)
                continue;
            const char16_t fx = folded(x);
            const char16_t fy = folded(y);
            if (fx != fy)
                return fx < fy;
            if (caseDiff == 0)
                caseDiff = x < y ? -1 : 1;
        }
    }

    // Titles in list order; equal titles keep the order of their lines. A
    // large catalogue is sorted in parts on several threads, then merged.
    void sortOrder()
    {
        order.resize(records.size());
        for (quint32 i = 0; i < order.size(); ++i)
            order[i] = i;
        // The first folded units of every title, side by side: most
        // comparisons are decided there, without reaching into the file.
        std::vector<SortKey> keys(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            keys[i] = sortKeyOf(records[i]);
        const auto less = [this, &keys](quint32 x, quint32 y) {
            const SortKey &a = keys[x];
            const SortKey &b = keys[y];
            if (a.units != b.units && a.exact() && b.exact())
                return a.units < b.units;
            return titleLess(records[x], records[y]);
        };
        const size_t n = order.size();
        size_t parts = 1;
        const size_t cores = std::max(1u, std::thread::hardware_concurrency());
        while (parts * 2 <= std::min<size_t>(cores, 8) && n / (parts * 2) >= 8192)
            parts *= 2;
        if (parts == 1) {
            std::stable_sort(order.begin(), order.end(), less);
            return;
        }
        std::vector<size_t> bounds;
        for (size_t i = 0; i <= parts; ++i)
            bounds.push_back(n * i / parts);
        const auto sortPart = [&](size_t i) {
            std::stable_sort(order.begin() + bounds[i], order.begin() + bounds[i + 1], less);
        };
        {
            std::vector<std::thread> threads;
            for (size_t i = 1; i < parts; ++i)
                threads.emplace_back(sortPart, i);
            sortPart(0);
            for (std::thread &t : threads)
                t.join();
        }
        // Neighbouring parts merged pairwise, each round on as many threads;
        // the earlier part goes first among equals, so the sort stays stable.
        std::vector<quint32> buffer(n);
        while (bounds.size() > 2) {
            std::vector<size_t> merged;
            std::vector<std::thread> threads;
            for (size_t i = 0; i + 2 < bounds.size(); i += 2) {
                const size_t a = bounds[i], m = bounds[i + 1], b = bounds[i + 2];
                merged.push_back(a);
                threads.emplace_back([&, a, m, b] {
                    std::merge(order.begin() + a, order.begin() + m, order.begin() + m,
                               order.begin() + b, buffer.begin() + a, less);
                });
            }
            if (bounds.size() % 2 == 0) { // an odd part out waits for the next round
                const size_t a = bounds[bounds.size() - 2];
                std::copy(order.begin() + a, order.end(), buffer.begin() + a);
                merged.push_back(a);
            }
            for (std::thread &t : threads)
                t.join();
            merged.push_back(n);
            order.swap(buffer);
            bounds = std::move(merged);
        }
    }

    int lowerBound(const QString &title) const
    {
        const auto it = std::lower_bound(
            order.cbegin(), order.cend(), title,
            [this](quint32 r, const QString &t) { return listLess(titleOf(records[r]), t); });
        return int(it - order.cbegin());
    }
    int upperBound(const QString &title) const
    {
        const auto it = std::upper_bound(
            order.cbegin(), order.cend(), title,
            [this](const QString &t, quint32 r) { return listLess(t, titleOf(records[r])); });
        return int(it - order.cbegin());
    }
    // Where record `r`, not in the list yet, goes: among identical titles
    // in file order, as a fresh load sorts them.
    int listPositionOf(quint32 r) const
    {
        const QString title = titleOf(records[r]);
        const auto first = order.cbegin() + lowerBound(title);
        const auto last = order.cbegin() + upperBound(title);
        return int(std::lower_bound(first, last, r) - order.cbegin());
    }

    // The path an entry opens, as UTF-8 bytes: for a UTF-8 line a view into
    // the file (no copy); otherwise only that field is decoded.
    QByteArray pathBytes(const Record &r) const
    {
        const LineSpan line = r.span();
        const int u = file.unitSize();
        const qsizetype c2 = findUnit(file, line, u',', r.comma + u);
        const qsizetype c3 = c2 < 0 ? -1 : findUnit(file, line, u',', c2 + u);
        const char *d = file.bytes().constData() + r.start;
        const bool fourth = c3 >= 0 && c3 + u < qsizetype(r.size());
        if (r.codec() == LineCodec::Utf8) {
            if (fourth)
                return QByteArray::fromRawData(d + c3 + 1, r.size() - c3 - 1);
            if (!std::memchr(d, '%', r.equals))
                return QByteArray::fromRawData(d, r.equals);
        }
        if (fourth)
            return file.text(r.start + c3 + u, r.size() - c3 - u, r.codec()).toUtf8();
        return keyToDisplayPath(file.text(r.start, r.equals, r.codec())).toUtf8();
    }

    void buildPathSlots() const
    {
        size_t capacity = 16;
        while (capacity < records.size() * 2)
            capacity *= 2;
        pathSlots.assign(capacity, 0);
        for (quint32 i = 0; i < records.size(); ++i)
            addPathSlot(i);
        pathSlotsBuilt = true;
    }
    void addPathSlot(quint32 record) const
    {
        const size_t mask = pathSlots.size() - 1;
        size_t slot = qHash(pathBytes(records[record])) & mask;
        while (pathSlots[slot] != 0)
            slot = (slot + 1) & mask;
        pathSlots[slot] = record + 1;
    }
    // Record `k` came in before the records from `k` on: the table follows,
    // or is given up when it would grow too full.
    void insertPathSlot(quint32 k) const
    {
        if (!pathSlotsBuilt)
            return;
        if (records.size() * 2 > pathSlots.size()) {
            pathSlotsBuilt = false;
            return;
        }
        for (quint32 &v : pathSlots)
            if (v > k)
                ++v;
        addPathSlot(k);
    }

    // The first record (in file order) whose entry opens `path`.
    std::optional<quint32> recordOfPath(const QString &path) const
    {
        if (records.empty())
            return std::nullopt;
        if (!pathSlotsBuilt)
            buildPathSlots();
        const QByteArray want = path.toUtf8();
        const size_t mask = pathSlots.size() - 1;
        std::optional<quint32> best;
        for (size_t slot = qHash(want) & mask; pathSlots[slot] != 0; slot = (slot + 1) & mask) {
            const quint32 r = pathSlots[slot] - 1;
            if ((!best || r < *best) && pathBytes(records[r]) == want)
                best = r;
        }
        return best;
    }

    int positionOf(quint32 record) const
    {
        return int(std::find(order.cbegin(), order.cend(), record) - order.cbegin());
    }

    // The record `r` of `other` in this index: the same line bytes, the same
    // how-many-th of identical lines.
    std::optional<quint32> relocate(const Index &other, quint32 r) const
    {
        const Record &was = other.records[r];
        const QByteArrayView bytes(other.file.bytes().constData() + was.start, was.size());
        int nth = 0;
        for (quint32 i = 0; i < r; ++i) {
            const Record &o = other.records[i];
            if (QByteArrayView(other.file.bytes().constData() + o.start, o.size()) == bytes)
                ++nth;
        }
        for (quint32 i = 0; i < records.size(); ++i) {
            const Record &o = records[i];
            if (QByteArrayView(file.bytes().constData() + o.start, o.size()) == bytes && nth-- == 0)
                return i;
        }
        return std::nullopt;
    }
};

namespace {

using Index = Catalogue::Index;

std::optional<Record> entryRecord(const TextFile &file, const LineSpan &line)
{
    const qsizetype eq = findUnit(file, line, u'=', 0);
    if (eq < 0)
        return std::nullopt;
    const qsizetype comma = findUnit(file, line, u',', eq + file.unitSize());
    // A line of more than 128 MB (half the file's size bound) is no entry.
    if (comma < 0 || line.size > qsizetype(Record::kMaxSize))
        return std::nullopt;
    return Record(line.start, line.size, line.eolSize, eq, comma, file.codecOf(line));
}

// The scan of [BitMapDB]: from the first header that is exactly
// "[bitmapdb]" (letter case aside) to a header that is exactly "[system]" or
// the end; lines with "=" and a "," after it are entries. Calls
// `onEntry(line, record)`; it returns false to stop.
template <typename OnLine, typename OnEntry>
void scanLines(const TextFile &file, OnLine &&onLine, OnEntry &&onEntry)
{
    bool inDatabase = false;
    bool ended = false;
    file.forEachLine([&](const LineSpan &line) {
        const qsizetype n = file.units(line);
        bool databaseHeader = false;
        if (n > 0 && file.unit(line, 0) == u'[') {
            databaseHeader = asciiLineIs(file, line, QLatin1StringView("[bitmapdb]"));
            if (!ended && asciiLineIs(file, line, QLatin1StringView("[system]")) && inDatabase)
                ended = true;
        }
        if (!ended && n > 0) {
            if (databaseHeader) {
                inDatabase = true;
            } else if (inDatabase) {
                if (const std::optional<Record> r = entryRecord(file, line)) {
                    if (!onEntry(line, *r))
                        return false;
                }
            }
        }
        return onLine(line, databaseHeader);
    });
}

std::unique_ptr<Index> buildIndex(TextFile file)
{
    auto index = std::make_unique<Index>();
    index->file = std::move(file);
    const TextFile &f = index->file;
    // As many records as lines at most: one allocation, and never two
    // copies of the records at the load's peak.
    const QByteArray &bytes = f.bytes();
    qsizetype lines = bytes.count('\n');
    if (lines == 0)
        lines = bytes.count('\r');
    index->records.reserve(size_t(lines + 1));

    ProfileSectionReader system(kSystemSection);
    enum { Before, InBlock, After } block = Before;
    scanLines(
        f,
        [&](const LineSpan &line, bool databaseHeader) {
            index->lastLineLacksEol = line.eolSize == 0;
            system.feed(f, line);
            // New entries go after the last filled line of the block that
            // the first header opens, before the next header of any kind:
            // where both the scan and the profile functions see them.
            if (block == Before) {
                if (databaseHeader) {
                    block = InBlock;
                    index->insertAt = line.end();
                    index->insertNeedsEol = line.eolSize == 0;
                }
            } else if (block == InBlock) {
                const qsizetype first = firstNonBlank(f, line);
                if (first == f.units(line))
                    return true;
                if (f.unit(line, first) == u'['
                    && parseProfileLine(f.text(line)).kind == ProfileLine::Header) {
                    block = After;
                    return true;
                }
                index->insertAt = line.end();
                index->insertNeedsEol = line.eolSize == 0;
            }
            return true;
        },
        [&](const LineSpan &, const Record &r) {
            index->records.push_back(r);
            return true;
        });
    index->system = system.values();
    index->sortOrder();
    return index;
}

std::unique_ptr<Index> buildIndex(QByteArray bytes)
{
    return buildIndex(TextFile(std::move(bytes)));
}

// Moves every record at or after byte `from` by `delta`.
void shiftRecords(std::vector<Record> &records, qsizetype from, qsizetype delta)
{
    auto it
        = std::lower_bound(records.begin(), records.end(), from,
                           [](const Record &r, qsizetype at) { return qsizetype(r.start) < at; });
    for (; it != records.end(); ++it)
        it->start = quint32(qsizetype(it->start) + delta);
}

// The end of the last line before `at` (a line start) that is not blank:
// where the profile functions, and so a new load, put a new line.
qsizetype afterLastFilledLine(const TextFile &file, qsizetype at)
{
    const int u = file.unitSize();
    const char *d = file.bytes().constData();
    const auto unitAt = [&](qsizetype i) -> char16_t {
        return u == 1 ? char16_t(uchar(d[i])) : qFromLittleEndian<quint16>(d + i);
    };
    const auto isEol = [](char16_t c) { return c == u'\n' || c == u'\r'; };
    while (at > file.bodyStart() && isEol(unitAt(at - u))) {
        qsizetype start = at - u;
        if (unitAt(start) == u'\n' && start > file.bodyStart() && unitAt(start - u) == u'\r')
            start -= u;
        bool blank = true;
        while (start > file.bodyStart() && !isEol(unitAt(start - u))) {
            start -= u;
            blank = blank && isProfileBlank(unitAt(start));
        }
        if (!blank)
            break;
        at = start;
    }
    return at;
}

// A line end added right after a record that had none is that record's own
// line end from now on.
void giveLineEnd(std::vector<Record> &records, qsizetype at, qsizetype eolSize)
{
    auto it = std::lower_bound(records.begin(), records.end(), at,
                               [](const Record &r, qsizetype a) { return qsizetype(r.start) < a; });
    if (it == records.begin())
        return;
    --it;
    if (it->eolSize() == 0 && it->end() == at)
        it->setEolSize(eolSize);
}

ChangeResult failed(QString reason)
{
    qCWarning(lcStore) << "settings file not written:" << reason;
    return ChangeResult{ChangeResult::Failed, std::move(reason)};
}

// Why a title and comment cannot be stored as given, or empty when they can:
// a line break would tear the entry's line, and a "," would make it read
// back as another title, comment or position.
QString draftProblem(const EntryDraft &draft)
{
    for (const QString *text : {&draft.title, &draft.comment}) {
        if (text->contains(u'\n') || text->contains(u'\r'))
            return QStringLiteral("改行を含む文字列は保存できません。");
        if (text->contains(u','))
            return QStringLiteral("タイトルとコメントに \",\" を含めることはできません。");
    }
    return QString();
}

// A UTF-16 file that ends in half a character: text added after that byte
// would be read one byte off, as other characters.
bool endsInHalfAUnit(const TextFile &file, qsizetype at)
{
    return file.unitSize() == 2 && at == file.bytes().size() && (at - file.bodyStart()) % 2 != 0;
}

const QString kHalfAUnit
    = QStringLiteral("設定ファイルが UTF-16 の文字の途中で終わっているため、書き込めません。");

QString pathProblem(const QString &path)
{
    return isStorablePath(path) ? QString() : QStringLiteral("このファイル名は保存できません。");
}

} // namespace

struct Catalogue::Operation {
    enum Kind { Add, Replace, Remove, Relink, System };
    Kind kind = Add;
    quint32 record = 0; // Replace, Remove
    QString path; // Add
    EntryDraft draft; // Add, Replace
    QList<std::pair<quint32, QString>> relinks; // Relink: record, new path
    QList<ProfileValue> values; // System
};

namespace {

using Operation = Catalogue::Operation;

// An operation worked out against one state of the file.
struct Plan {
    bool needsUtf8 = false;
    QString refused; // the operation cannot be made at all
    QByteArray bytes; // the new file
    std::unique_ptr<Index> index; // the new index; null: scan `bytes` anew
    int removedAt = -1; // list position the entry leaves
    int insertedAt = -1; // list position the entry takes
};

QString entryLineText(const QString &key, const QString &path, const EntryDraft &d)
{
    return key + u'=' + makeEntryValue(key, d.title, d.comment, digitOf(d.placement), path);
}

std::unique_ptr<Index> copyIndex(const Index &base, QByteArray bytes, bool keepEncoding)
{
    auto index = std::make_unique<Index>();
    // A code page 932 file whose last line that was not UTF-8 went is read
    // as UTF-8 from now on, possibly differently: scan it as a new reader would.
    if (!keepEncoding && base.file.encoding() == FileEncoding::Legacy && isValidUtf8(bytes))
        return nullptr;
    index->file = keepEncoding || base.file.encoding() != FileEncoding::Legacy
        ? TextFile(std::move(bytes), base.file.encoding(), base.file.bodyStart())
        : TextFile(std::move(bytes));
    index->records = base.records;
    index->order = base.order;
    index->insertAt = base.insertAt;
    index->insertNeedsEol = base.insertNeedsEol;
    index->lastLineLacksEol = base.lastLineLacksEol;
    index->system = base.system;
    // Records keep their numbers and paths until a plan says otherwise.
    index->pathSlots = base.pathSlots;
    index->pathSlotsBuilt = base.pathSlotsBuilt;
    return index;
}

Plan planAdd(const Index &base, const Operation &op, bool forceUtf8)
{
    Plan plan;
    const TextFile &f = base.file;
    const QString key = makeEntryKey(op.path);
    const std::optional<QByteArray> line
        = encodeNewLine(f, entryLineText(key, op.path, op.draft), forceUtf8);
    const QByteArray eol = f.lineEnd();
    QByteArray prefix;
    qsizetype at = base.insertAt;
    if (at < 0) {
        const std::optional<QByteArray> header
            = encodeNewLine(f, QString(u'[' + kDatabaseSection + u']'), forceUtf8);
        if (!header) {
            plan.needsUtf8 = true;
            return plan;
        }
        at = f.bytes().size();
        prefix = (base.lastLineLacksEol ? eol : QByteArray()) + *header + eol;
    } else if (base.insertNeedsEol) {
        prefix = eol;
    }
    if (!line) {
        plan.needsUtf8 = true;
        return plan;
    }
    if (endsInHalfAUnit(f, at)) {
        plan.refused = kHalfAUnit;
        return plan;
    }
    const QByteArray inserted = prefix + *line + eol;
    plan.bytes = applySplices(f.bytes(), {Splice{at, at, inserted}});
    if (forceUtf8)
        return plan; // the whole file changed: it is scanned anew

    plan.index = copyIndex(base, plan.bytes, true);
    Index &ix = *plan.index;
    if (!prefix.isEmpty())
        giveLineEnd(ix.records, at, eol.size());
    shiftRecords(ix.records, at, inserted.size());
    const LineSpan span{at + prefix.size(), line->size(), eol.size()};
    const std::optional<Record> record = entryRecord(ix.file, span);
    if (!record) {
        plan.index.reset();
        return plan;
    }
    const auto pos = std::lower_bound(ix.records.begin(), ix.records.end(), record->start,
                                      [](const Record &r, quint32 s) { return r.start < s; });
    const quint32 k = quint32(pos - ix.records.begin());
    ix.records.insert(pos, *record);
    ix.insertPathSlot(k);
    for (quint32 &o : ix.order)
        if (o >= k)
            ++o;
    const int listPos = ix.listPositionOf(k);
    ix.order.insert(ix.order.begin() + listPos, k);
    ix.insertAt = span.end();
    ix.insertNeedsEol = false;
    if (at == f.bytes().size())
        ix.lastLineLacksEol = false;
    plan.insertedAt = listPos;
    return plan;
}

// An entry line that the profile functions read as a [System] key or as a
// header, as a hand-made file can hold one after "[ System ]" (which does
// not end the scan): changing it changes [System].
bool touchesSystem(const Index &base, const Record &r)
{
    const QString key = base.file.text(r.start, r.equals, r.codec());
    const QStringView name = trimProfileBlanks(key);
    if (name.startsWith(u'['))
        return true;
    return std::any_of(base.system.cbegin(), base.system.cend(),
                       [&](const ProfileValue &v) { return profileNamesEqual(v.name, name); });
}

Plan planRemove(const Index &base, const Operation &op)
{
    Plan plan;
    const Record r = base.records[op.record];
    plan.bytes = applySplices(base.file.bytes(), {Splice{r.start, r.end(), {}}});
    plan.index = copyIndex(base, plan.bytes, false);
    if (!plan.index)
        return plan;
    Index &ix = *plan.index;
    plan.removedAt = base.positionOf(op.record);
    ix.records.erase(ix.records.begin() + op.record);
    ix.pathSlotsBuilt = false; // built again when next asked for
    ix.order.erase(ix.order.begin() + plan.removedAt);
    for (quint32 &o : ix.order)
        if (o > op.record)
            --o;
    shiftRecords(ix.records, r.start, -(r.end() - r.start));
    if (ix.insertAt >= r.end()) {
        ix.insertAt -= r.end() - r.start;
        // The line before the insertion point went: it is after the last
        // filled line before it now, which has a line end.
        if (ix.insertAt == r.start) {
            ix.insertAt = afterLastFilledLine(ix.file, r.start);
            ix.insertNeedsEol = false;
        }
    } else if (ix.insertAt > r.start) {
        ix.insertAt = r.start;
        ix.insertNeedsEol = false;
    }
    if (r.end() == base.file.bytes().size() && r.eolSize() == 0)
        ix.lastLineLacksEol = false;
    if (touchesSystem(base, r))
        ix.system = profileSectionValues(ix.file, kSystemSection);
    return plan;
}

Plan planReplace(const Index &base, const Operation &op, bool forceUtf8)
{
    Plan plan;
    const Record r = base.records[op.record];
    const Entry old = base.entryOf(r);
    const QString value = makeEntryValue(old.key, op.draft.title, op.draft.comment,
                                         digitOf(op.draft.placement), old.path);
    const std::optional<Splice> splice
        = rewriteLineValue(base.file, r.span(), r.equals / base.file.unitSize(), value, forceUtf8);
    if (!splice) {
        plan.needsUtf8 = true;
        return plan;
    }
    plan.bytes = applySplices(base.file.bytes(), {*splice});
    plan.index = copyIndex(base, plan.bytes, false);
    if (!plan.index || forceUtf8) {
        plan.index.reset();
        return plan;
    }
    Index &ix = *plan.index;
    const qsizetype delta = splice->bytes.size() - (splice->to - splice->from);
    shiftRecords(ix.records, r.end(), delta);
    if (ix.insertAt >= r.end())
        ix.insertAt += delta;
    const LineSpan span{r.start, qsizetype(r.size()) + delta, r.eolSize()};
    const std::optional<Record> updated = entryRecord(ix.file, span);
    if (!updated) {
        plan.index.reset();
        return plan;
    }
    ix.records[op.record] = *updated;
    plan.removedAt = base.positionOf(op.record);
    ix.order.erase(ix.order.begin() + plan.removedAt);
    plan.insertedAt = ix.listPositionOf(op.record);
    ix.order.insert(ix.order.begin() + plan.insertedAt, op.record);
    if (touchesSystem(base, r))
        ix.system = profileSectionValues(ix.file, kSystemSection);
    return plan;
}

Plan planRelink(const Index &base, const Operation &op, bool forceUtf8)
{
    Plan plan;
    std::vector<Splice> splices;
    for (const auto &[record, path] : op.relinks) {
        const Record &r = base.records[record];
        const Entry old = base.entryOf(r);
        const QString key = makeEntryKey(path);
        const QString text
            = key + u'=' + makeEntryValue(key, old.title, old.comment, old.position, path);
        const std::optional<QByteArray> line = encodeNewLine(base.file, text, forceUtf8);
        if (!line) {
            plan.needsUtf8 = true;
            return plan;
        }
        splices.push_back(Splice{r.start, qsizetype(r.start) + r.size(), *line});
    }
    plan.bytes = applySplices(base.file.bytes(), std::move(splices));
    return plan;
}

Plan planSystem(const Index &base, const Operation &op, bool forceUtf8)
{
    Plan plan;
    for (const ProfileValue &v : op.values) {
        const QString problem = checkStorable(kSystemSection, v.name, v.value);
        if (!problem.isEmpty()) {
            plan.refused = problem;
            return plan;
        }
    }
    ProfileEdit edit = profileSetValues(base.file, kSystemSection, op.values, forceUtf8);
    if (edit.needsUtf8) {
        plan.needsUtf8 = true;
        return plan;
    }
    for (const Splice &s : edit.splices) {
        if (endsInHalfAUnit(base.file, s.from)) {
            plan.refused = kHalfAUnit;
            return plan;
        }
    }
    const std::vector<Splice> splices = edit.splices;
    plan.bytes = applySplices(base.file.bytes(), std::move(edit.splices));
    // A value with a "," makes its line an entry where the scan reads it
    // (after "[ System ]", say): the new file is scanned again.
    const bool mayBeEntry
        = std::any_of(op.values.cbegin(), op.values.cend(),
                      [](const ProfileValue &v) { return v.value.contains(u','); });
    if (forceUtf8 || mayBeEntry)
        return plan;
    plan.index = copyIndex(base, plan.bytes, false);
    if (!plan.index)
        return plan;
    Index &ix = *plan.index;
    // A [System] line is an entry line too only in odd hand-made files; then
    // the whole file is scanned again.
    for (const Splice &s : splices) {
        // The records are in file order: only the last one starting before
        // the splice's end can reach into it.
        auto it = std::lower_bound(
            base.records.cbegin(), base.records.cend(), s.to,
            [](const Record &r, qsizetype at) { return qsizetype(r.start) < at; });
        if (it != base.records.cbegin() && s.from < std::prev(it)->end()) {
            plan.index.reset();
            return plan;
        }
    }
    std::vector<Splice> sorted = splices;
    std::sort(sorted.begin(), sorted.end(),
              [](const Splice &a, const Splice &b) { return a.from < b.from; });
    // From the last splice back, so that earlier offsets still hold.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        const qsizetype d = it->bytes.size() - (it->to - it->from);
        if (it->from == it->to && it->bytes.startsWith(base.file.lineEnd()))
            giveLineEnd(ix.records, it->from, base.file.lineEnd().size());
        shiftRecords(ix.records, it->to, d);
        if (it->from == it->to && it->from == base.insertAt) {
            // A section added at the end, right after the catalogue's last
            // line: new entries still go before it, after the line end it
            // gave that line when it had none.
            if (ix.insertNeedsEol) {
                ix.insertAt += base.file.lineEnd().size();
                ix.insertNeedsEol = false;
            }
        } else if (ix.insertAt >= it->to) {
            ix.insertAt += d;
        }
        // Text added at the very end always ends with a line end.
        if (it->from == base.file.bytes().size())
            ix.lastLineLacksEol = false;
    }
    ix.system = profileSectionValues(ix.file, kSystemSection);
    return plan;
}

Plan makePlan(const Index &base, const Operation &op, bool forceUtf8)
{
    switch (op.kind) {
    case Operation::Add:
        return planAdd(base, op, forceUtf8);
    case Operation::Replace:
        return planReplace(base, op, forceUtf8);
    case Operation::Remove:
        return planRemove(base, op);
    case Operation::Relink:
        return planRelink(base, op, forceUtf8);
    case Operation::System:
        return planSystem(base, op, forceUtf8);
    }
    return {};
}

} // namespace

Catalogue::Catalogue()
    : m_files(&diskFiles())
    , m_index(buildIndex(QByteArray()))
{
}

Catalogue::Catalogue(QString path, FileAccess &files, std::unique_ptr<Index> index,
                     QString readError)
    : m_path(std::move(path))
    , m_files(&files)
    , m_index(std::move(index))
    , m_readError(std::move(readError))
{
}

Catalogue::~Catalogue() = default;
Catalogue::Catalogue(Catalogue &&) noexcept = default;
Catalogue &Catalogue::operator=(Catalogue &&) noexcept = default;

Catalogue::Opened Catalogue::open(const QString &path, FileAccess &files)
{
    ReadResult r = files.read(path);
    if (r.exists && !r.ok) {
        qCWarning(lcStore) << "settings file not read:" << path << r.error;
        return Opened{Catalogue(path, files, buildIndex(QByteArray()), r.error), r.error};
    }
    return Opened{Catalogue(path, files, buildIndex(std::move(r.data)), QString()), QString()};
}

const QString &Catalogue::path() const
{
    return m_path;
}

void Catalogue::setObserver(CatalogueObserver *observer)
{
    m_observer = observer;
}

QList<ProfileValue> Catalogue::systemValues() const
{
    return m_index->system;
}

int Catalogue::size() const
{
    return int(m_index->order.size());
}

QString Catalogue::title(int index) const
{
    return m_index->titleOf(m_index->records[m_index->order[size_t(index)]]);
}

Entry Catalogue::entry(int index) const
{
    return m_index->entryOf(m_index->records[m_index->order[size_t(index)]]);
}

std::optional<int> Catalogue::indexOfPath(const QString &path) const
{
    const std::optional<quint32> r = m_index->recordOfPath(path);
    if (!r)
        return std::nullopt;
    return m_index->positionOf(*r);
}

std::optional<int> Catalogue::indexOfTitle(const QString &title) const
{
    const int at = m_index->lowerBound(title);
    if (at < size() && this->title(at) == title)
        return at;
    return std::nullopt;
}

bool Catalogue::titleTakenByOther(const QString &title, std::optional<int> self) const
{
    if (self && this->title(*self) == title)
        return false;
    for (int at = m_index->lowerBound(title); at < size() && this->title(at) == title; ++at)
        if (!self || at != *self)
            return true;
    return false;
}

int Catalogue::insertionIndex(const QString &title) const
{
    return m_index->upperBound(title);
}

int Catalogue::lowerBound(const QString &title) const
{
    return m_index->lowerBound(title);
}

ChangeResult Catalogue::add(const QString &path, const EntryDraft &draft, Conversion conversion)
{
    if (const QString problem = pathProblem(path); !problem.isEmpty())
        return failed(problem);
    if (const QString problem = draftProblem(draft); !problem.isEmpty())
        return failed(problem);
    Operation op;
    op.kind = Operation::Add;
    op.path = path;
    op.draft = draft;
    return commit(op, conversion);
}

ChangeResult Catalogue::replace(int index, const EntryDraft &draft, Conversion conversion)
{
    if (const QString problem = draftProblem(draft); !problem.isEmpty())
        return failed(problem);
    Operation op;
    op.kind = Operation::Replace;
    op.record = m_index->order[size_t(index)];
    op.draft = draft;
    return commit(op, conversion);
}

ChangeResult Catalogue::remove(int index)
{
    Operation op;
    op.kind = Operation::Remove;
    op.record = m_index->order[size_t(index)];
    return commit(op, Conversion::Refuse);
}

ChangeResult Catalogue::relink(const QList<std::pair<int, QString>> &newPaths,
                               Conversion conversion)
{
    Operation op;
    op.kind = Operation::Relink;
    for (const auto &[index, path] : newPaths) {
        if (const QString problem = pathProblem(path); !problem.isEmpty())
            return failed(problem);
        op.relinks.append({m_index->order[size_t(index)], path});
    }
    if (op.relinks.isEmpty())
        return {};
    return commit(op, conversion);
}

ChangeResult Catalogue::writeSystem(const QList<ProfileValue> &values, Conversion conversion)
{
    Operation op;
    op.kind = Operation::System;
    op.values = values;
    return commit(op, conversion);
}

ChangeResult Catalogue::commit(const Operation &given, Conversion conversion)
{
    if (m_path.isEmpty())
        return failed(reasonText(ENOENT));
    if (!m_readError.isEmpty()) {
        // Never replace a file that could not be read: its lines would be lost.
        return failed(m_readError);
    }
    FileLock::Attempt lock = FileLock::acquire(m_path);
    if (!lock.lock)
        return failed(lock.reason);
    removeStaleTemporaries(m_path);

    // Another program may have changed the file since it was read: the
    // change is made over what is on disk now. The usual case, the file as
    // we hold it, is told without a second copy of it.
    Operation op = given;
    const Index *base = m_index.get();
    std::unique_ptr<Index> reread;
    const bool external = m_files->holds(m_path, m_index->file.bytes()) != true;
    if (external) {
        ReadResult current = m_files->read(m_path);
        if (current.exists && !current.ok)
            return failed(current.error);
        qCInfo(lcStore) << "settings file changed by another program; read again:" << m_path;
        reread = buildIndex(std::move(current.data));
        base = reread.get();
        const auto relocated = [&](quint32 record) { return reread->relocate(*m_index, record); };
        bool lost = false;
        if (op.kind == Operation::Replace || op.kind == Operation::Remove) {
            const std::optional<quint32> r = relocated(op.record);
            lost = !r;
            if (r)
                op.record = *r;
        }
        for (auto &[record, path] : op.relinks) {
            const std::optional<quint32> r = relocated(record);
            lost = lost || !r;
            if (r)
                record = *r;
        }
        if (lost) {
            // The entry is no longer what the list shows: show the file as it is.
            adopt(std::move(reread));
            if (given.kind == Operation::Remove)
                return {}; // it is gone already
            return failed(QStringLiteral("この項目は別のプログラムによって変更されていたため、保存"
                                         "できませんでした。一覧を読み直しました。"));
        }
    }

    Plan plan = makePlan(*base, op, false);
    std::unique_ptr<Index> converted;
    bool forced = false;
    if (plan.needsUtf8) {
        if (conversion == Conversion::Refuse)
            return ChangeResult{ChangeResult::NeedsUtf8, {}};
        // The same lines in the same order, as UTF-8: record numbers still hold.
        converted = buildIndex(TextFile(base->file.convertedToUtf8()));
        base = converted.get();
        forced = true;
        plan = makePlan(*base, op, true);
    }
    if (!plan.refused.isEmpty())
        return failed(plan.refused);
    if (plan.needsUtf8)
        return failed(QStringLiteral("設定ファイルの文字コードに変換できない文字があります。"));

    const WriteResult written = m_files->replace(m_path, plan.bytes);
    if (!written)
        return failed(written.error);

    if (external || forced || !plan.index) {
        adopt(plan.index ? std::move(plan.index) : buildIndex(std::move(plan.bytes)));
        return {};
    }
    // Our own change over our own state: tell the list exactly what moved.
    std::unique_ptr<Index> next = std::move(plan.index);
    if (plan.removedAt >= 0 && plan.insertedAt >= 0 && plan.removedAt == plan.insertedAt) {
        m_index = std::move(next);
        if (m_observer)
            m_observer->entryChanged(plan.insertedAt);
        return {};
    }
    if (plan.removedAt >= 0) {
        if (m_observer)
            m_observer->beginRemoveEntry(plan.removedAt);
        if (plan.insertedAt >= 0) {
            // Out of the list first, then in at its new place.
            std::vector<quint32> finalOrder = next->order;
            next->order.erase(next->order.begin() + plan.insertedAt);
            m_index = std::move(next);
            if (m_observer) {
                m_observer->endRemoveEntry();
                m_observer->beginInsertEntry(
                    plan.insertedAt,
                    m_index->titleOf(m_index->records[finalOrder[size_t(plan.insertedAt)]]));
            }
            m_index->order = std::move(finalOrder);
            if (m_observer)
                m_observer->endInsertEntry();
            return {};
        }
        m_index = std::move(next);
        if (m_observer)
            m_observer->endRemoveEntry();
        return {};
    }
    if (plan.insertedAt >= 0) {
        if (m_observer)
            m_observer->beginInsertEntry(
                plan.insertedAt,
                next->titleOf(next->records[next->order[size_t(plan.insertedAt)]]));
        m_index = std::move(next);
        if (m_observer)
            m_observer->endInsertEntry();
        return {};
    }
    m_index = std::move(next); // the list did not change ([System])
    return {};
}

PathSnapshot Catalogue::paths() const
{
    PathSnapshot snapshot;
    snapshot.m_index = m_index;
    return snapshot;
}

int PathSnapshot::size() const
{
    return m_index ? int(m_index->records.size()) : 0;
}

QString PathSnapshot::path(int i) const
{
    return m_index->entryOf(m_index->records[size_t(i)]).path;
}

void Catalogue::adopt(std::unique_ptr<Index> index)
{
    if (m_observer)
        m_observer->beginResetEntries();
    m_index = std::move(index);
    if (m_observer)
        m_observer->endResetEntries();
}

std::optional<Entry> findEntryInBytes(const QByteArray &bytes, const QString &path)
{
    const TextFile file(bytes);
    const QByteArray want = path.toUtf8();
    std::optional<Entry> found;
    Index probe; // for its field helpers only
    probe.file = file;
    scanLines(
        file, [](const LineSpan &, bool) { return true; },
        [&](const LineSpan &, const Record &r) {
            if (probe.pathBytes(r) != want)
                return true;
            found = probe.entryOf(r);
            return false;
        });
    return found;
}

void forEachEntryLine(const TextFile &file, const std::function<bool(const LineSpan &)> &onEntry)
{
    scanLines(
        file, [](const LineSpan &, bool) { return true; },
        [&](const LineSpan &line, const Record &) { return onEntry(line); });
}

} // namespace zentora::store
