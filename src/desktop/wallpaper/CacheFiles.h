#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace zentora::wallpaper {

// A file this program keeps for a desktop to read, or why there is none.
struct [[nodiscard]] CacheFile {
    QString path;
    QString reason;
    bool ok() const { return !path.isEmpty(); }
};

// A symbolic link to `target` in `folder`, named `prefix` + a hash of the
// target's path and `content` + the target's suffix, so that its path changes
// whenever the picture does (desktops that cache pictures by path then show
// the new one). The same picture reuses its link; unless `keepOthers`, every
// other file starting with `prefix` in the folder is removed, so links never
// pile up.
CacheFile contentLink(const QString &folder, const QString &prefix, const QString &target,
                      const QByteArray &content, bool keepOthers = false);

// The picture file `render` makes, saved in `folder` and named `prefix` +
// a hash of `key` (everything the picture is drawn from) + `suffix`; drawn
// only when no file of that name is there yet, and the older ones removed.
CacheFile contentImage(const QString &folder, const QString &prefix, const QByteArray &key,
                       const std::function<QByteArray()> &render, bool keepOthers = false,
                       const QString &suffix = QStringLiteral(".bmp"));

// Removes the files starting with `prefix` in `folder`, all but `keep` (a
// path): for the ones kept while a desktop might still show them.
void removeOtherCacheFiles(const QString &folder, const QString &prefix, const QString &keep);
// The same, keeping every one of `keep` (paths; none: all are removed).
void removeOtherCacheFiles(const QString &folder, const QString &prefix, const QStringList &keep);

} // namespace zentora::wallpaper
