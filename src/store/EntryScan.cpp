#include "store/EntryScan.h"

#include "store/PathIndex.h"

namespace zentora::store {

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

std::optional<Entry> findEntryInBytes(const QByteArray &bytes, const QString &path)
{
    const TextFile file(bytes);
    const QByteArray want = path.toUtf8();
    std::optional<Entry> found;
    scanLines(
        file, [](const LineSpan &, bool) { return true; },
        [&](const LineSpan &, const Record &r) {
            if (pathBytes(file, r) != want)
                return true;
            found = recordEntry(file, r);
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
