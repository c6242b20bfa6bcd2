#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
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

// A settings file larger than this is refused, never read.
inline constexpr qint64 kMaxSettingsBytes = 256ll * 1024 * 1024;

struct ReadResult {
    bool exists = false; // false: there is no such file (not an error)
    bool ok = false; // the whole file was read
    QByteArray data;
    QString error; // why it could not be read
};

// Reads a whole settings file. Only a regular file is read (a FIFO or a device
// in its place is refused without blocking), and only up to kMaxSettingsBytes.
ReadResult readSettingsFile(const QString &path);
// The same file read in pieces, each handed to `onPiece` (which returns false
// to stop) and then forgotten; the result holds no data.
ReadResult readSettingsFileInPieces(const QString &path,
                                    const std::function<bool(QByteArrayView)> &onPiece);

// Replaces the file's contents so that a crash at any moment leaves either the
// old file or the new one: the data goes to a temporary file in the same
// folder, is flushed to disk and is renamed over the old file, whose
// permissions it takes. A symbolic link is followed, so the link stays. The
// folder is created when missing. A file the user made read-only is not
// replaced: that is a failed write.
WriteResult writeFileAtomically(const QString &path, const QByteArray &data);

// Where the catalogue reads and replaces its file: the functions above, or a
// stand-in that makes writes fail on purpose in the tests.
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

// Whether the settings file holds exactly `bytes`, compared a piece at a time.
std::optional<bool> settingsFileHolds(const QString &path, const QByteArray &bytes);

// readSettingsFile and writeFileAtomically; it holds no state.
FileAccess &diskFiles();

// Held while a writer reads, changes and replaces the file, so that two
// programs writing at once never lose each other's changes: an advisory lock
// on a side file next to it. Released when destroyed.
class FileLock final {
public:
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    struct Attempt;
    // Waits up to `timeoutMs` for the lock of the file at `path`, creating
    // its folder when missing.
    [[nodiscard]] static Attempt acquire(const QString &path, int timeoutMs = 5000);

private:
    explicit FileLock(int fd)
        : m_fd(fd)
    {
    }
    int m_fd = -1;
};

struct FileLock::Attempt {
    std::optional<FileLock> lock; // empty when the lock was not had
    QString reason;
};

// Temporary files of our naming left behind by a writer that was killed
// mid-write. Only to be called while holding the file's lock.
void removeStaleTemporaries(const QString &path);

// The reason for a system error number, in the user's words.
QString reasonText(int errorNumber);

} // namespace zentora::store
