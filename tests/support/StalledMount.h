#pragma once

// A real FUSE mount (bindfs) of a folder, whose server can be stopped with
// SIGSTOP: every access to the mount then waits until it is continued, as on
// a network share whose server went away.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/types.h>

namespace zentora::test {

class StalledMount final {
public:
    // Mounts a new folder holding `files` (empty files of those names).
    explicit StalledMount(const QStringList &files);
    ~StalledMount(); // continues the server, unmounts, ends it

    // Why there is no mount; none when there is one.
    [[nodiscard]] const std::optional<QString> &missing() const { return m_missing; }
    [[nodiscard]] QString path() const { return m_mountPoint; }

    // Stops the server. So that no test can hang on it, it is continued
    // after `limitMs` whatever happens; timedOut() then tells.
    void stall(int limitMs);
    void resume();
    [[nodiscard]] bool timedOut() const;

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    QProcess m_server;
    std::optional<QString> m_missing;
    std::thread m_watchdog;
    mutable std::mutex m_mutex;
    std::condition_variable m_resumed;
    bool m_stalled = false;
    bool m_timedOut = false;
};

// A thread of process `pid` that waits for an answer of a FUSE server.
[[nodiscard]] std::optional<pid_t> threadWaitingOnFuse(pid_t pid);
[[nodiscard]] inline bool waitsOnFuse(pid_t pid)
{
    return threadWaitingOnFuse(pid).has_value();
}

} // namespace zentora::test
