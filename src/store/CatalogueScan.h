#pragma once

#include "store/Profile.h"
#include "store/Record.h"
#include "store/TextFile.h"

#include <QList>

#include <vector>

namespace zentora::store {

// What one reading of a settings file's lines gives the catalogue.
struct ScannedLines {
    std::vector<Record> records; // the entries of [BitMapDB], in file order
    qsizetype insertAt = -1; // where a new entry line goes; -1: no [BitMapDB] yet
    bool insertNeedsEol = false; // the line before it has no line end
    bool lastLineLacksEol = false;
    QList<ProfileValue> system; // the first [System] section's values
};

// The scan of a whole file; a large one is scanned in parts on several
// threads, with the same result.
[[nodiscard]] ScannedLines scanCatalogue(const TextFile &file);
// The scan line by line on this thread: what the parts must add up to.
[[nodiscard]] ScannedLines scanCatalogueOneThread(const TextFile &file);
// The scan in parts, one a thread, each beginning at the first line start at
// or after one of `cuts` (in increasing order). A UTF-16 file is scanned
// whole.
[[nodiscard]] ScannedLines scanCatalogueInParts(const TextFile &file,
                                                const std::vector<qsizetype> &cuts);

} // namespace zentora::store
