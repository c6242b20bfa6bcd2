#pragma once

#include "store/Catalogue.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace zentora::store {

// The entries' files that are not there: their paths. Stats every file, so
// it is meant for a thread of its own.
QSet<QString> missingFiles(const PathSnapshot &paths);

// Whether an entry's file is there: a regular file (a folder or a device of
// that name is no picture). One stat.
bool fileIsThere(const QString &path);

// The file name of a stored path, with either separator ("c:\windows\umi.bmp"
// from the program's Windows days gives "umi.bmp").
QString storedFileName(const QString &path);

// Every file under `folder` and its subfolders whose name, letter case
// aside, is one of `lowerNames`, by lower-cased name. Links to folders are
// not followed, so a loop cannot trap it. Setting `stop` (from another
// thread) ends the walk early with what was found so far.
QHash<QString, QStringList> findFilesByName(const QString &folder, const QSet<QString> &lowerNames,
                                            const std::atomic_bool *stop = nullptr);

// How many of the last components of two paths are the same, letter case
// aside, from the file name backwards ("c:\pics\Umi.bmp" and
// "/home/u/pics/umi.bmp" share 2): how well a found file fits an old path.
int sharedPathTail(const QString &oldPath, const QString &candidate);

// Of the files found under an entry's file name, the one whose folders match
// the old path's best, compared from the file backwards, letter case aside;
// among equals the shortest path, then the first in order.
std::optional<QString> bestRelinkTarget(const QString &oldPath, QStringList candidates);

} // namespace zentora::store
