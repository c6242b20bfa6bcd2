#include "store/TitleOrder.h"

#include "store/Parallel.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <thread>

#include <sys/resource.h>

namespace zentora::store {

namespace {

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

// The first folded code units of a title, padded with 0; not `exact`
// where folding a unit alone would not be how titles compare.
struct SortKey {
    std::array<char16_t, 8> units{};
    // Titles that compare in a way the units alone do not tell.
    static constexpr char16_t kInexact = 0xFFFF;
    bool exact() const { return units[0] != kInexact || units[1] != kInexact; }
    void setInexact() { units.fill(kInexact); }
};

SortKey sortKeyOf(const TextFile &file, const Record &r)
{
    SortKey key;
    const int u = file.unitSize();
    if (r.codec() == LineCodec::Cp932) {
        const QString t = recordTitle(file, r);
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

bool titleLess(const TextFile &file, const Record &a, const Record &b)
{
    if (a.codec() != b.codec() || a.codec() == LineCodec::Cp932)
        return listLess(recordTitle(file, a), recordTitle(file, b));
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
            return listLess(recordTitle(file, a), recordTitle(file, b));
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

// Each part [bounds[i], bounds[i + 1]) sorted on a thread of its own.
template <typename Less>
void sortParts(std::vector<quint32> &order, const std::vector<size_t> &bounds, const Less &less)
{
    const auto sortPart = [&](size_t i) {
        std::stable_sort(order.begin() + bounds[i], order.begin() + bounds[i + 1], less);
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i + 1 < bounds.size(); ++i)
        threads.emplace_back(sortPart, i);
    sortPart(0);
    for (std::thread &t : threads)
        t.join();
}

// Neighbouring parts merged pairwise, each round on as many threads; the
// earlier part goes first among equals, so the sort stays stable.
template <typename Less>
void mergeParts(std::vector<quint32> &order, std::vector<size_t> bounds, const Less &less)
{
    const size_t n = order.size();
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

// How many parts a sort of `n` titles is made in, each on a thread: a power
// of two, at most 8, each part at least 8192 titles.
size_t sortPartsFor(size_t n)
{
    size_t parts = 1;
    while (parts * 2 <= partsFor(n, 8192))
        parts *= 2;
    return parts;
}

// The first folded units of every title, side by side: most comparisons
// are decided there, without reaching into the file.
class TitleSort final {
public:
    TitleSort(const TextFile &file, const std::vector<Record> &records)
        : m_file(file)
        , m_records(records)
        , m_keys(records.size())
    {
        const size_t n = records.size();
        const std::vector<size_t> bounds = partBounds(n, sortPartsFor(n));
        onThreads(bounds.size() - 1, [&](size_t p) {
            for (size_t i = bounds[p]; i < bounds[p + 1]; ++i)
                m_keys[i] = sortKeyOf(file, records[i]);
        });
    }

    bool operator()(quint32 x, quint32 y) const
    {
        const SortKey &a = m_keys[x];
        const SortKey &b = m_keys[y];
        if (a.units != b.units && a.exact() && b.exact())
            return a.units < b.units;
        return titleLess(m_file, m_records[x], m_records[y]);
    }
    // The order a stable sort gives, as a strict order of its own: equal
    // titles by their lines' order.
    bool before(quint32 x, quint32 y) const
    {
        const SortKey &a = m_keys[x];
        const SortKey &b = m_keys[y];
        if (a.units != b.units && a.exact() && b.exact())
            return a.units < b.units;
        if (titleLess(m_file, m_records[x], m_records[y]))
            return true;
        return x < y && !titleLess(m_file, m_records[y], m_records[x]);
    }
    size_t size() const { return m_keys.size(); }

private:
    const TextFile &m_file;
    const std::vector<Record> &m_records;
    std::vector<SortKey> m_keys;
};

std::vector<quint32> sortedOrder(const TitleSort &sort)
{
    const size_t n = sort.size();
    std::vector<quint32> order(n);
    for (quint32 i = 0; i < n; ++i)
        order[i] = i;
    const auto less = [&sort](quint32 x, quint32 y) { return sort(x, y); };
    const size_t parts = sortPartsFor(n);
    if (parts == 1) {
        std::stable_sort(order.begin(), order.end(), less);
        return order;
    }
    const std::vector<size_t> bounds = partBounds(n, parts);
    sortParts(order, bounds, less);
    mergeParts(order, bounds, less);
    return order;
}

// The first `count` of sortedOrder(): each part's first `count` picked out
// on a thread of its own, then the first of those, without sorting the rest.
// Most titles are only compared with the last of those picked so far, and
// most of those comparisons are decided by the keys.
std::vector<quint32> firstOfOrder(const TitleSort &sort, size_t count)
{
    const size_t n = sort.size();
    const auto before = [&sort](quint32 x, quint32 y) { return sort.before(x, y); };
    const std::vector<size_t> bounds = partBounds(n, sortPartsFor(n));
    const size_t parts = bounds.size() - 1;
    std::vector<std::vector<quint32>> picked(parts);
    onThreads(parts, [&](size_t p) {
        std::vector<quint32> &part = picked[p];
        for (size_t i = bounds[p]; i < bounds[p + 1]; ++i)
            part.push_back(quint32(i));
        if (part.size() > count) {
            std::partial_sort(part.begin(), part.begin() + qsizetype(count), part.end(), before);
            part.resize(count);
        }
    });
    std::vector<quint32> first;
    for (const std::vector<quint32> &part : picked)
        first.insert(first.end(), part.cbegin(), part.cend());
    const size_t kept = std::min(count, first.size());
    std::partial_sort(first.begin(), first.begin() + qsizetype(kept), first.end(), before);
    first.resize(kept);
    return first;
}

// A nice value: on Linux it is the calling thread's own.
constexpr int kBehindPriority = 10;

} // namespace

std::vector<quint32> titleOrder(const TextFile &file, const std::vector<Record> &records)
{
    return sortedOrder(TitleSort(file, records));
}

OrderInProgress::OrderInProgress(const TextFile &file, const std::vector<Record> &records,
                                 size_t firstRows)
{
    auto sort = std::make_shared<TitleSort>(file, records);
    m_first = firstOfOrder(*sort, firstRows);
    m_thread = std::thread([this, sort] {
        // Behind the window's own thread, which is showing the first rows
        // meanwhile (the sort's helpers take this from it).
        (void)setpriority(PRIO_PROCESS, 0, kBehindPriority);
        std::vector<quint32> whole = sortedOrder(*sort);
        const std::lock_guard lock(m_mutex);
        m_whole = std::move(whole);
        m_made = true;
        if (m_ready)
            m_ready();
        m_ready = nullptr;
    });
}

OrderInProgress::~OrderInProgress()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ready = nullptr;
    }
    if (m_thread.joinable())
        m_thread.join();
}

bool OrderInProgress::isMade()
{
    const std::lock_guard lock(m_mutex);
    return m_made;
}

std::vector<quint32> OrderInProgress::take()
{
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_whole);
}

void OrderInProgress::whenMade(std::function<void()> ready)
{
    std::unique_lock lock(m_mutex);
    if (!m_made) {
        m_ready = std::move(ready);
        return;
    }
    lock.unlock();
    if (ready)
        ready();
}

} // namespace zentora::store
