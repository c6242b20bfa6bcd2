#pragma once

#include "store/Catalogue.h"
#include "store/MissingPaths.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <utility>

namespace zentora::store {

// Calls `onMissing` with the path of every file of a snapshot that is not
// there, in order. Stats every one, so it is meant for a thread of its own;
// returns early when `stop` is set.
void forEachMissing(const PathSnapshot &paths, const std::atomic_bool &stop,
                    const std::function<void(const QString &path)> &onMissing);
// The same files, as the list's marks keep them.
[[nodiscard]] MissingPaths findMissing(const PathSnapshot &paths, const std::atomic_bool &stop);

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

// Which missing entry takes which found file of its name: the closest fits
// of old folders to found ones first (sharedPathTail), then the earlier
// entry, the shorter path, the first in order; never a file that is
// registered already or that another entry took. `missing` holds one path
// per entry; of entries that share a path only the first is moved.
struct RelinkPlan {
    QList<std::pair<QString, QString>> moves; // old path, new path
    int stillMissing = 0; // entries left without a file
};
[[nodiscard]] RelinkPlan planRelinks(const QStringList &missing,
                                     const QHash<QString, QStringList> &found,
                                     const std::function<bool(const QString &path)> &registered);

} // namespace zentora::store
