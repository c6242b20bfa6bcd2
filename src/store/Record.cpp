#include "store/Record.h"

#include <cstring>

namespace zentora::store {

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

QString recordTitle(const TextFile &file, const Record &r)
{
    const qsizetype from = r.start + r.equals + file.unitSize();
    return file.text(from, qsizetype(r.start) + r.comma - from, r.codec());
}

Entry recordEntry(const TextFile &file, const Record &r)
{
    return parseEntryLine(file.text(r.start, r.size(), r.codec())).value_or(Entry{});
}

} // namespace zentora::store
