#pragma once

// The file-system steps the store's reads, writes and lock share.

#include <QString>

#include <unistd.h>
#include <utility>

namespace zentora::store {

// A file descriptor, closed when it goes (the program's single-instance
// socket and lock take it too).
class Descriptor final {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor on, no longer closed here.
    [[nodiscard]] int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The file a path finally names, following symbolic links; the path itself
// when it does not exist yet.
QString finalTarget(const QString &path);

// The system's error number for a folder that could not be made.
int makePathError(const QString &folder);

} // namespace zentora::store
