#pragma once

#include "store/Catalogue.h"
#include "store/CatalogueIndex.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace zentora::store {

// One change the catalogue is asked for, by record number.
struct Catalogue::Operation {
    enum Kind { Add, Replace, Remove, Relink, System };
    Kind kind = Add;
    quint32 record = 0; // Replace, Remove
    QString path; // Add
    EntryDraft draft; // Add, Replace
    QList<std::pair<quint32, QString>> relinks; // Relink: record, new path
    QList<ProfileValue> values; // System
};

// An operation worked out against one state of the file: the new bytes and,
// where the change allows it, the new state without a new scan.
struct Plan {
    bool needsUtf8 = false;
    QString refused; // the operation cannot be made at all
    QByteArray bytes; // the new file
    std::unique_ptr<Catalogue::Index> index; // the new index; null: scan `bytes` anew
    int removedAt = -1; // list position the entry leaves
    int insertedAt = -1; // list position the entry takes
};

// The plan of `op` over `base`; with `forceUtf8`, `base` is a file just
// converted to UTF-8 and every new line is written so.
Plan makePlan(const Catalogue::Index &base, const Catalogue::Operation &op, bool forceUtf8);

// Why a title and comment cannot be stored as given, or empty when they can:
// a line break would tear the entry's line, and a "," would make it read
// back as another title, comment or position.
QString draftProblem(const EntryDraft &draft);
// Why a path cannot be stored, or empty when it can.
QString pathProblem(const QString &path);

} // namespace zentora::store
