#pragma once

#include "store/SettingsRead.h"
#include "store/SystemErrors.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zentora::store {

// Outcome of a change to a file on disk. `error` is the reason in words a
// user can be shown, empty on success.
struct [[nodiscard]] WriteResult {
    bool ok = true;
    QString error;
    explicit operator bool() const { return ok; }
};

inline WriteResult writeFailure(QString reason)
{
    return WriteResult{false, std::move(reason)};
}

// Replaces the file's contents so that a crash at any moment leaves either the
// old file or the new one: the data goes to a temporary file in the same
// folder, is flushed to disk and is renamed over the old file, whose
// permissions it takes. A symbolic link is followed, so the link stays. The
// folder is created when missing. A file the user made read-only is not
// replaced: that is a failed write.
WriteResult writeFileAtomically(const QString &path, const QByteArray &data);

// Where the catalogue reads and replaces its file: readSettingsFile and
// writeFileAtomically, or a stand-in that makes writes fail on purpose in the tests.
class FileAccess {
public:
    virtual ~FileAccess() = default;
    virtual ReadResult read(const QString &path) = 0;
    virtual WriteResult replace(const QString &path, const QByteArray &data) = 0;
    // Whether the file holds exactly `bytes` (a missing file holds nothing);
    // nullopt when it cannot be read. The disk compares a piece at a time, so
    // that a large file is never held twice.
    virtual std::optional<bool> holds(const QString &path, const QByteArray &bytes)
    {
        const ReadResult r = read(path);
        if (r.exists && !r.ok)
            return std::nullopt;
        return r.data == bytes;
    }
};

// readSettingsFile and writeFileAtomically; it holds no state.
FileAccess &diskFiles();

// Temporary files of our naming left behind by a writer that was killed
// mid-write. Only to be called while holding the file's lock.
void removeStaleTemporaries(const QString &path);

} // namespace zentora::store
