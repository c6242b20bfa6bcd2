#pragma once

#include "store/Placement.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace zentora::store {

inline const QString kDatabaseSection = QStringLiteral("BitMapDB");
// The title list's pseudo-entry for "no wallpaper": never a title of its own.
inline const QString kNoWallpaperTitle = QStringLiteral("(壁紙なし)");

// One entry of the catalogue: a line "key=title,comment,position[,path]" of
// [BitMapDB].
struct Entry {
    QString key; // the text before the first "=", as stored
    QString title; // up to the first "," after the "="
    QString comment; // up to the next ","
    int position = 0; // the one character after that comma, when a digit; else 0
    QString path; // the file to open: the fourth field, else the key's path

    std::optional<Placement> placement() const { return placementFromDigit(position); }
    bool operator==(const Entry &) const = default;
};

// The fields of an entry line, by the rules the list and every lookup share:
// nullopt when the line is no entry (no "=", or no "," after it).
std::optional<Entry> parseEntryLine(QStringView line);

// The entry's key for a path: lower-cased, as the program's Windows days
// stored it, with "%", "," and "=" written as "%25", "%2c" and "%3d" so that
// the line still splits correctly.
QString makeEntryKey(const QString &path);
// The lower-cased path that a key stands for (the escapes undone): what
// messages show as "the path in lower case".
QString keyToDisplayPath(const QString &key);
// True when the path can be stored at all (no line break or other control
// character, which would tear the settings line).
bool isStorablePath(const QString &path);

// The value written for an entry: "title,comment,position", followed by
// ",path" when the path is not what the key stands for (on a file system that
// tells letter case apart, or with an escaped key).
QString makeEntryValue(const QString &key, const QString &title, const QString &comment,
                       int position, const QString &path);

// The order of the title list: letter case ignored first, then minded, so
// that only identical titles sort together.
bool listLess(QStringView a, QStringView b);

} // namespace zentora::store
