#pragma once

#include "store/Catalogue.h"
#include "store/PathIndex.h"
#include "store/Record.h"
#include "store/TextFile.h"
#include "store/TitleOrder.h"

#include <memory>
#include <optional>
#include <vector>

namespace zentora::store {

// One state of the settings file: its bytes, its entry lines as records in
// file order, and the title list's order of them. A change makes a new
// state (see CataloguePlans.h); path snapshots keep an old one alive.
struct Catalogue::Index {
    TextFile file;
    std::vector<Record> records; // in file order
    std::vector<quint32> order; // the list: records by title
    qsizetype insertAt = -1; // where a new entry line goes; -1: no [BitMapDB] yet
    bool insertNeedsEol = false; // the line before it has no line end
    bool lastLineLacksEol = false;
    QList<ProfileValue> system;
    PathIndex paths;
    // While the whole order is being made, `order` holds its first rows
    // alone (see Catalogue::ordered()). Last: it reads `file` and `records`
    // until it has gone.
    std::unique_ptr<OrderInProgress> inProgress;

    QString titleOf(const Record &r) const { return recordTitle(file, r); }
    Entry entryOf(const Record &r) const { return recordEntry(file, r); }
    QString titleAt(int listPosition) const
    {
        return titleOf(records[order[size_t(listPosition)]]);
    }

    int lowerBound(const QString &title) const;
    int upperBound(const QString &title) const;
    // Where record `r`, not in the list yet, goes: among identical titles
    // in file order, as a fresh load sorts them.
    int listPositionOf(quint32 r) const;
    int positionOf(quint32 record) const;
    // The first record (in file order) whose entry opens `path`.
    std::optional<quint32> recordOfPath(const QString &path) const
    {
        return paths.find(file, records, path);
    }
    // The record `r` of `other` in this index: the same line bytes, the same
    // how-many-th of identical lines.
    std::optional<quint32> relocate(const Index &other, quint32 r) const;
};

// The state of a file's bytes: one scan, then the titles sorted; with
// `firstRowsFirst`, a large catalogue's order is finished on another thread
// (see OrderInProgress).
std::unique_ptr<Catalogue::Index> buildIndex(TextFile file, bool firstRowsFirst = false);
std::unique_ptr<Catalogue::Index> buildIndex(QByteArray bytes, bool firstRowsFirst = false);

// `base` over the bytes of a change, for the change's plan to adjust. Null
// when the bytes must be scanned anew: a code page 932 file that has become
// valid UTF-8 is read as UTF-8 from now on, possibly differently (unless
// `keepEncoding`, for a change that cannot have made it so).
std::unique_ptr<Catalogue::Index> copyIndex(const Catalogue::Index &base, QByteArray bytes,
                                            bool keepEncoding);

// Moves every record at or after byte `from` by `delta`.
void shiftRecords(std::vector<Record> &records, qsizetype from, qsizetype delta);

// A line end added at `at`, right after a record that had none, is that
// record's own line end from now on.
void giveLineEnd(std::vector<Record> &records, qsizetype at, qsizetype eolSize);

} // namespace zentora::store
