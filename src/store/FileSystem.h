#pragma once

// The file-system steps the store's reads, writes and lock share.

#include <QString>

#include <cerrno>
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

// read(2) that a signal arriving meanwhile does not cut short.
inline ssize_t readRetrying(int fd, char *to, size_t size)
{
    ssize_t n;
    do
        n = ::read(fd, to, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// The file a path finally names, following symbolic links; the path itself
// when it does not exist yet.
QString finalTarget(const QString &path);

// The system's error number for a folder that could not be made.
int makePathError(const QString &folder);

} // namespace zentora::store
