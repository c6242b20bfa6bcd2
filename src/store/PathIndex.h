#pragma once

#include "store/Record.h"
#include "store/TextFile.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace zentora::store {

// The path an entry opens, as UTF-8 bytes: for a UTF-8 line a view into the
// file (no copy); otherwise only that field is decoded.
QByteArray pathBytes(const TextFile &file, const Record &r);

// The records by the path they open, for the lookups a registration and a
// drop make. An open-addressing table of record numbers (two slots of 4
// bytes a record), hashed from the file's own bytes, so that it copies no
// path and the next state of the catalogue copies it as one block.
//
// Why not a QHash<QByteArray, quint32>: its keys must be copies, since every
// change makes new bytes of the file, and every change detaches it. Measured
// at 1,000,000 entries (2026-12-31, this machine): the QHash took 141 MiB and
// 0.77-0.83 s to build, its copy for a change 0.11-0.14 s; this table 8 MiB,
// 0.17-0.22 s and 9 ms. At 100,000: 14.5 MiB, 32 ms and 9.5 ms against
// 1 MiB, 5.4 ms and 1.6 ms.
class PathIndex final {
public:
    // The first record (in file order) whose entry opens `path`; the table
    // is built at the first call.
    std::optional<quint32> find(const TextFile &file, const std::vector<Record> &records,
                                const QString &path) const;
    // Record `k` came in before the records from `k` on (`records` holds it
    // now): the table follows, or is given up when it would grow too full.
    void inserted(quint32 k, const TextFile &file, const std::vector<Record> &records);
    // Records went or moved: built again when next asked for.
    void clear() { m_built = false; }

private:
    void build(const TextFile &file, const std::vector<Record> &records) const;
    void add(quint32 record, const TextFile &file, const std::vector<Record> &records) const;

    mutable std::vector<quint32> m_slots; // record + 1; 0 is empty
    mutable bool m_built = false;
};

} // namespace zentora::store
