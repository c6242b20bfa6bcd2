#pragma once

#include "store/EntryLine.h"
#include "store/Placement.h"
#include "store/Profile.h"
#include "store/SafeFile.h"
#include "store/TextFile.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zentora::store {

class PathSnapshot;

// What a registration or an edit asks to store.
struct EntryDraft {
    QString title;
    QString comment;
    Placement placement = Placement::AskEachTime;
};

// Whether a change may turn a code page 932 file into UTF-8 when the new
// text has a character code page 932 cannot hold.
enum class Conversion { Refuse, ToUtf8 };

struct [[nodiscard]] ChangeResult {
    enum Status {
        Done,
        NeedsUtf8, // nothing written: the file must become UTF-8 first (ask the user)
        Failed, // nothing written; `reason` says why, for the user
    };
    Status status = Done;
    QString reason;
    explicit operator bool() const { return status == Done; }
};

// Told about every change of the list of entries, around it, the way a Qt
// item model tells its views.
class CatalogueObserver {
public:
    virtual ~CatalogueObserver() = default;
    // `title` is the new entry's: a list showing rows of its own among the
    // entries needs it to know the new row.
    virtual void beginInsertEntry(int index, const QString &title) = 0;
    virtual void endInsertEntry() = 0;
    virtual void beginRemoveEntry(int index) = 0;
    virtual void endRemoveEntry() = 0;
    virtual void entryChanged(int index) = 0;
    virtual void beginResetEntries() = 0;
    virtual void endResetEntries() = 0;
};

// The settings file: [System] and the catalogue of [BitMapDB], and the only
// writer of [BitMapDB]. Kept as the file's bytes plus an index into them, so
// a large catalogue costs little more than its size; entries are listed in
// the title list's order (indexes below are positions in it). Every entry is
// tied to the line it came from: an edit or a removal changes that line and
// no other byte of the file. Every change is written at once, under a lock,
// over the file as it is on disk at that moment (so another program's changes
// since the load are kept), and a failed write changes nothing here or there.
class Catalogue final {
public:
    struct Opened;
    // Reads the file once. A missing file is an empty catalogue that the
    // first change creates; a file that cannot be read gives an empty
    // catalogue that refuses every change, and the reason.
    // `files` stands in for the disk in tests that make writes fail.
    [[nodiscard]] static Opened open(const QString &path, FileAccess &files = diskFiles());

    Catalogue();
    ~Catalogue();
    Catalogue(Catalogue &&) noexcept;
    Catalogue &operator=(Catalogue &&) noexcept;
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;

    const QString &path() const;
    void setObserver(CatalogueObserver *observer);

    // A large catalogue opened knows the first rows of its list at once and
    // finishes the order of the rest on another thread; whatever needs a
    // row beyond them waits for it (once isOrdered(), nothing waits).
    // `ready` runs once the whole order is made, on that thread (or here,
    // at once, when it is made already); it replaces one set before, and an
    // empty one stops it.
    [[nodiscard]] bool isOrdered() const;
    // The entry at list position `index` is known without waiting.
    [[nodiscard]] bool knowsPosition(int index) const;
    void whenOrdered(std::function<void()> ready) const;

    // [System] as read with the file: every key once, the first of equal
    // names winning, as the profile functions read them.
    QList<ProfileValue> systemValues() const;

    int size() const;
    QString title(int index) const;
    Entry entry(int index) const;
    // The entry whose file is `path` (the real path decides, so files whose
    // names differ only in letter case are different entries).
    std::optional<int> indexOfPath(const QString &path) const;
    // The first entry with exactly this title.
    std::optional<int> indexOfTitle(const QString &title) const;
    // Another entry than `self` already has this title (an entry keeping its
    // own title is not in the way of itself).
    bool titleTakenByOther(const QString &title, std::optional<int> self) const;
    // The first entry not before this title in the list.
    int lowerBound(const QString &title) const;

    ChangeResult add(const QString &path, const EntryDraft &draft,
                     Conversion conversion = Conversion::Refuse);
    ChangeResult replace(int index, const EntryDraft &draft,
                         Conversion conversion = Conversion::Refuse);
    ChangeResult remove(int index);
    // New files for entries, all in one write; title, comment and position stay.
    ChangeResult relink(const QList<std::pair<int, QString>> &newPaths,
                        Conversion conversion = Conversion::Refuse);
    // Keys of [System] set as the profile functions set them, all in one write.
    ChangeResult writeSystem(const QList<ProfileValue> &values,
                             Conversion conversion = Conversion::Refuse);

    // The files of all entries as they stand now, for another thread to look
    // at while the catalogue goes on changing (see PathSnapshot).
    PathSnapshot paths() const;

    struct Index;
    struct Operation;

private:
    Catalogue(QString path, FileAccess &files, std::unique_ptr<Index> index, QString readError);
    // The index with its whole order, waiting for it when it is being made.
    const Index &ordered() const;
    // The index, where it already holds `listPosition`.
    const Index &orderedTo(int listPosition) const;
    ChangeResult commit(const Operation &op, Conversion conversion);
    void adopt(std::unique_ptr<Index> index); // a new state of the whole list
    void announce(std::unique_ptr<Index> next, int removedAt, int insertedAt);

    QString m_path;
    FileAccess *m_files = nullptr;
    std::shared_ptr<Index> m_index; // shared with path snapshots being checked
    QString m_readError; // set when the file could not be read: no writes
    CatalogueObserver *m_observer = nullptr;
};

// The files of the entries at one moment. It shares the file's bytes with
// the catalogue and copies nothing, and may be read on another thread.
class PathSnapshot final {
public:
    int size() const;
    QString path(int i) const; // in no particular order

private:
    friend class Catalogue;
    std::shared_ptr<const Catalogue::Index> m_index;
};

struct Catalogue::Opened {
    Catalogue catalogue;
    QString error; // why the file could not be read; empty when it could
};

} // namespace zentora::store
