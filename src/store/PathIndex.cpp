/*
 * Finds the first record that opens a given path, through a hash table with linear probing.
 * pathBytes supplies the bytes both for hashing and for comparing, so the two agree. The table
 * holds record numbers only, so find needs the same file and records the table was built from or
 * last told of.
 */
#include "store/PathIndex.h"

#include "store/EntryLine.h"

#include <QHash>

#include <cstring>

namespace zentora::store {

// The text after the second comma past r.comma is the path if not empty, otherwise the key is. A
// raw view is valid only while the file's bytes live.
QByteArray pathBytes(const TextFile &file, const Record &r)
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
        // A key with '%' goes through keyToDisplayPath below instead.
        if (!std::memchr(d, '%', r.equals))
            return QByteArray::fromRawData(d, r.equals);
    }
    if (fourth)
        return file.text(r.start + c3 + u, r.size() - c3 - u, r.codec()).toUtf8();
    return keyToDisplayPath(file.text(r.start, r.equals, r.codec())).toUtf8();
}

std::optional<quint32> PathIndex::find(const TextFile &file, const std::vector<Record> &records,
                                       const QString &path) const
{
    if (records.empty())
        return std::nullopt;
    if (!m_built)
        build(file, records);
    const QByteArray want = path.toUtf8();
    const size_t mask = m_slots.size() - 1;
    std::optional<quint32> best;
    // Probing runs on to an empty slot, since duplicates lie in no set order and the lowest record
    // must win.
    for (size_t slot = qHash(want) & mask; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        const quint32 r = m_slots[slot] - 1;
        if ((!best || r < *best) && pathBytes(file, records[r]) == want)
            best = r;
    }
    return best;
}

void PathIndex::inserted(quint32 k, const TextFile &file, const std::vector<Record> &records)
{
    if (!m_built)
        return;
    // Sixteen slots take eight records; a ninth drops the table until the next find.
    if (records.size() * 2 > m_slots.size()) {
        m_built = false;
        return;
    }
    // Slots hold record + 1: for k = 3, a stored 4 becomes 5 and a stored 3 stays. The new record
    // is added afterwards, or it would be shifted too.
    for (quint32 &v : m_slots)
        if (v > k)
            ++v;
    add(k, file, records);
}

void PathIndex::build(const TextFile &file, const std::vector<Record> &records) const
{
    size_t capacity = 16;
    while (capacity < records.size() * 2)
        capacity *= 2;
    m_slots.assign(capacity, 0);
    for (quint32 i = 0; i < records.size(); ++i)
        add(i, file, records);
    m_built = true;
}

void PathIndex::add(quint32 record, const TextFile &file, const std::vector<Record> &records) const
{
    const size_t mask = m_slots.size() - 1;
    size_t slot = qHash(pathBytes(file, records[record])) & mask;
    while (m_slots[slot] != 0)
        slot = (slot + 1) & mask;
    m_slots[slot] = record + 1;
}

} // namespace zentora::store
