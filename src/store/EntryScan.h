#pragma once

#include "store/EntryLine.h"
#include "store/Profile.h"
#include "store/Record.h"
#include "store/TextFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zentora::store {

// What a line is as a header of the profile functions (its first non-blank
// character "[", the name up to the last "]" and trimmed, letter case aside).
enum class HeaderKind { None, Database, System, Other };
HeaderKind headerKind(const TextFile &file, const LineSpan &line);

// The scan of [BitMapDB]: from the first header that the profile functions
// take for [BitMapDB] to the next one they take for [System], or the end;
// lines with "=" and a "," after it are entries (headers never are). Calls
// `onLine(line, isDatabaseHeader)` for every line and `onEntry(line, record)`
// for every entry before it; either returns false to stop.
template <typename OnLine, typename OnEntry>
void scanLines(const TextFile &file, OnLine &&onLine, OnEntry &&onEntry)
{
    bool inDatabase = false;
    bool ended = false;
    file.forEachLine([&](const LineSpan &line) {
        const qsizetype n = file.units(line);
        HeaderKind kind = HeaderKind::None;
        // Only a line whose first character other than blanks is "[" can be
        // a header: most lines are decoded for nothing else.
        qsizetype first = 0;
        while (first < n && isProfileBlank(file.unit(line, first)))
            ++first;
        if (first < n && file.unit(line, first) == u'[') {
            kind = headerKind(file, line);
            if (!ended && kind == HeaderKind::System && inDatabase)
                ended = true;
        }
        const bool databaseHeader = kind == HeaderKind::Database;
        if (!ended && first < n) {
            if (databaseHeader) {
                inDatabase = true;
            } else if (inDatabase && kind == HeaderKind::None) {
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
