#pragma once

#include "store/Catalogue.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace zentora::ui {

class DetachedReturn;

// The paths of files that are not there. Kept as 64-bit hashes of the paths:
// a catalogue of 100,000 entries brought over from Windows may miss every
// file, and the paths' strings would then take 18 MB, the hashes 0.8 MB. Two
// paths of one catalogue sharing a hash are as good as impossible.
class MissingPaths final {
public:
    MissingPaths() = default;
    // Any order; duplicates count once.
    [[nodiscard]] static MissingPaths fromHashes(QList<quint64> hashes);
    [[nodiscard]] static MissingPaths of(const QStringList &paths);
    [[nodiscard]] static quint64 hashOf(QStringView path);

    [[nodiscard]] bool contains(QStringView path) const;
    [[nodiscard]] bool isEmpty() const { return m_hashes.isEmpty(); }
    [[nodiscard]] qsizetype size() const { return m_hashes.size(); }
    friend bool operator==(const MissingPaths &, const MissingPaths &) = default;

private:
    QList<quint64> m_hashes; // sorted, each once
};

// The files of a snapshot that are not there. Stats every one; returns early
// (with what it has) when `stop` is set.
[[nodiscard]] MissingPaths findMissing(const store::PathSnapshot &paths,
                                       const std::atomic_bool &stop);

// Checks which entries' files are missing on a thread of its own, from a
// snapshot of the catalogue's paths, so that neither the first paint nor the
// list waits for a stat of every file. The result comes back to this
// object's thread. The thread is never waited for (Detached.h): a check
// stuck on a stalled mount holds neither the window nor the program's end.
class MissingFilesCheck final : public QObject {
    Q_OBJECT
public:
    using Snapshot = std::function<store::PathSnapshot()>;
    explicit MissingFilesCheck(Snapshot snapshot, QObject *parent = nullptr);
    // Tells a check under way to stop, and leaves it.
    ~MissingFilesCheck() override;

    // Checks the catalogue as it is now: at once, or, when a check is under
    // way, once it is done (requests in between make one check).
    void request();
    [[nodiscard]] bool isRunning() const { return m_running; }

signals:
    void checked(const zentora::ui::MissingPaths &missing);

private:
    void start();
    void done(const MissingPaths &missing);

    Snapshot m_snapshot;
    std::shared_ptr<DetachedReturn> m_return;
    std::shared_ptr<std::atomic_bool> m_stop;
    bool m_running = false;
    bool m_again = false;
};

// A walk of a folder and its subfolders for the files of the entries whose
// files are missing, looked for by their file names, letter case aside, on a
// thread of its own. `done` comes on this object's thread.
class FolderSearch final : public QObject {
    Q_OBJECT
public:
    struct Result {
        QStringList missing; // every missing entry's path, once per entry
        QHash<QString, QStringList> found; // by lower-cased file name
    };

    FolderSearch(store::PathSnapshot paths, QString folder, QObject *parent = nullptr);
    // Stops the walk and leaves it: never waits for a stalled folder.
    ~FolderSearch() override;

    void stop();
    [[nodiscard]] bool isDone() const { return m_done; }
    // Once done.
    [[nodiscard]] const Result &result() const { return m_result; }

signals:
    void done();

private:
    std::shared_ptr<DetachedReturn> m_return;
    std::shared_ptr<std::atomic_bool> m_stop;
    bool m_done = false;
    Result m_result;
};

// Which missing entry takes which found file of its name: the closest fits
// of old folders to found ones first (store::sharedPathTail), then the
// earlier entry, the shorter path; never a file that is registered already
// or that another entry took. `missing` holds one path per entry; of entries
// that share a path only the first is moved.
struct RelinkPlan {
    QList<std::pair<QString, QString>> moves; // old path, new path
    int stillMissing = 0; // entries left without a file
};
[[nodiscard]] RelinkPlan planRelinks(const QStringList &missing,
                                     const QHash<QString, QStringList> &found,
                                     const std::function<bool(const QString &path)> &registered);

} // namespace zentora::ui

Q_DECLARE_METATYPE(zentora::ui::MissingPaths)
Q_DECLARE_METATYPE(zentora::ui::FolderSearch::Result)
