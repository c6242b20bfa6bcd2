#pragma once

#include "store/Catalogue.h"
#include "store/MissingPaths.h"

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace zentora::ui {

class DetachedReturn;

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
    void checked(const zentora::store::MissingPaths &missing);

private:
    void start();
    void done(const store::MissingPaths &missing);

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

} // namespace zentora::ui

Q_DECLARE_METATYPE(zentora::ui::FolderSearch::Result)
