#pragma once

#include "store/EntryLine.h"
#include "store/TextFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zentora::store {

// One entry line of the file, in 16 bytes: a large catalogue holds many.
// Offsets are bytes; `equals` and `comma` count from the line's start.
class Record final {
public:
    Record() = default;
    Record(qsizetype lineStart, qsizetype size, qsizetype eolSize, qsizetype equalsAt,
           qsizetype commaAt, LineCodec codec)
        : start(quint32(lineStart))
        , equals(quint32(equalsAt))
        , comma(quint32(commaAt))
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

// The record of an entry line: nullopt when the line is no entry (no "=",
// or no "," after it).
std::optional<Record> entryRecord(const TextFile &file, const LineSpan &line);

// Byte offset (from the line's start) of the first code unit `u` at or
// after byte offset `from`; -1 when there is none.
qsizetype findUnit(const TextFile &file, const LineSpan &line, char16_t u, qsizetype from);

// The fields of a record's line, decoded.
QString recordTitle(const TextFile &file, const Record &r);
Entry recordEntry(const TextFile &file, const Record &r);

} // namespace zentora::store
