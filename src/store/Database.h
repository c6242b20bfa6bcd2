#pragma once

#include <QString>
#include <QStringList>

namespace zentora::store {

// Marker texts shared by the title list and the lookups.
inline const QString kNoWallpaperTitle = QStringLiteral("(壁紙なし)");
inline const QString kNotRegistered = QStringLiteral("(壁紙データベース未登録)");
inline const QString kDatabaseSection = QStringLiteral("BitMapDB");

// The order both lists keep their lines in (the list box's string order).
bool ListLess(const QString &a, const QString &b);

// A list of texts that always stays sorted by ListLess: lstINITFILE, and the
// text model behind lstBmpDB. Duplicates are kept; an added line goes after
// lines that compare equal to it.
class SortedList {
public:
    int count() const { return int(m_items.size()); }
    const QString &at(int i) const { return m_items.at(i); }
    const QStringList &items() const { return m_items; }
    int add(const QString &text);              // returns the new line's index
    void addMany(QStringList texts);           // sorts once, then merges
    void removeAt(int i) { m_items.removeAt(i); }
    int indexOf(const QString &text) const;    // first exact match or -1
    void clear() { m_items.clear(); }

private:
    QStringList m_items;
};

// The entry's key in [BitMapDB] for a path: lower-cased, with "%", "," and "="
// written as "%25", "%2c" and "%3d" so that the line still splits correctly.
QString MakeEntryKey(const QString &path);
// The lower-cased path that a key stands for (the escapes undone): what
// messages show as "the path in lower case".
QString KeyToDisplayPath(const QString &key);
// True when the path can be stored at all (no line break or other control
// character, which would tear the settings line).
bool IsStorablePath(const QString &path);

// The value written for an entry: "title,comment,position", followed by
// ",realPath" when the real path is not what the key stands for.
QString MakeEntryValue(const QString &key, const QString &title, const QString &comment,
                       int position, const QString &realPath);
// The record text of lstINITFILE: key "," value.
QString MakeRecordText(const QString &key, const QString &title, const QString &comment,
                       int position, const QString &realPath);

// Fields of a record text, by the rules every lookup uses.
struct RecordFields {
    QString file;      // the key
    QString title;
    QString comment;
    int position = 0;  // the one character after the third comma; else 0
    QString realPath;  // after the fourth comma; else the path the key stands for
};
RecordFields ParseRecord(const QString &record);

// The path to open for the entry of `key`, from the value stored under it (as
// read from [BitMapDB]); the key's own path when the value holds none.
QString RealPathFromValue(const QString &key, const QString &value);

// The two in-memory lists of the database.
struct Database {
    SortedList titles;   // lstBmpDB: "(壁紙なし)" and one title per entry
    SortedList records;  // lstINITFILE: one record text per entry
};

// Reads [BitMapDB] of the settings file into a new Database, line by line, by
// the scan's rules: headers matched whole and lower-cased, "[system]" ends the
// section, nothing trimmed, malformed lines skipped. A missing or unreadable
// file gives the title list with "(壁紙なし)" alone.
Database LoadDatabase(const QString &settingsFile);
// The same scan over text already in memory (for tests and fuzzing).
Database LoadDatabaseFromText(const QString &text);

// The lookups: one pass over the record list, first match wins.
QString GetTitleByFile(const SortedList &records, const QString &file);
QString GetFileByTitle(const SortedList &records, const QString &title);
void FindRecordByFile(const SortedList &records, const QString &file,
                      QString &title, QString &comment, int &position);
void FindRecordByTitle(const SortedList &records, QString &file, const QString &title,
                       QString &comment, int &position);
// Also hands back the real path of the matched record when asked for.
void FindRecordByTitle(const SortedList &records, QString &file, const QString &title,
                       QString &comment, int &position, QString &realPath);
void RemoveRecordByTitle(SortedList &records, const QString &title);

} // namespace zentora::store
