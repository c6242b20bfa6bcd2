#pragma once

#include "store/EntryLine.h"
#include "store/Record.h"
#include "store/TextFile.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <functional>
#include <optional>

namespace zentora::store {

// The entry of `path` in a settings file's bytes, found by the same scan the
// catalogue makes, without building it: what the command line needs.
std::optional<Entry> findEntryInBytes(const QByteArray &bytes, const QString &path);

// Every entry line of [BitMapDB] that the catalogue's scan finds in `file`,
// in file order, until `onEntry` returns false. Only line ends, headers, "="
// and "," are looked at: a file taken as UTF-8 without checking is scanned
// as the catalogue scans it, whatever it really is (EntryLookup.h).
void forEachEntryLine(const TextFile &file, const std::function<bool(const LineSpan &)> &onEntry);

// The line is `lower` in ASCII, letter case aside.
bool asciiLineIs(const TextFile &file, const LineSpan &line, QLatin1StringView lower);

// The scan of [BitMapDB]: from the first header that is exactly
// "[bitmapdb]" (letter case aside) to a header that is exactly "[system]" or
// the end; lines with "=" and a "," after it are entries. Calls
// `onLine(line, isDatabaseHeader)` for every line and `onEntry(line, record)`
// for every entry before it; either returns false to stop.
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

} // namespace zentora::store
