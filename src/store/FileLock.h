#pragma once

#include <QString>

#include <optional>

namespace zentora::store {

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

} // namespace zentora::store
