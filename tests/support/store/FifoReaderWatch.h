#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace zentora::test {

// Holds code that must never wait on a named pipe to it without timing it:
// it frees a reader that waits in the pipe for a writer, and says whether one
// had to be freed. A writer's non-blocking open succeeds only while a reader
// has the pipe open or waits in its open, and wakes that reader. Nothing is
// tried before `graceMs` (only a failing run waits that long), so the brief
// non-blocking open of code that then refuses the pipe is never taken for a
// wait.
class FifoReaderWatch final {
public:
    explicit FifoReaderWatch(const QString &fifo, int graceMs = 10000)
        : m_name(QFile::encodeName(fifo))
        , m_thread([this, graceMs] { watch(graceMs); })
    {
    }
    ~FifoReaderWatch() { stop(); }
    FifoReaderWatch(const FifoReaderWatch &) = delete;
    FifoReaderWatch &operator=(const FifoReaderWatch &) = delete;

    // Once the code under test is back: whether a reader had to be freed
    // for it to come back.
    [[nodiscard]] bool readerWasFreed()
    {
        stop();
        return m_freed;
    }

private:
    void stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void watch(int graceMs)
    {
        std::unique_lock lock(m_mutex);
        const auto done = [this] { return m_done; };
        if (m_wake.wait_for(lock, std::chrono::milliseconds(graceMs), done))
            return;
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(20), done)) {
            const int fd = ::open(m_name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_freed = true;
                ::close(fd);
            }
        }
    }

    QByteArray m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_freed = false;
    std::thread m_thread; // last: it starts once the rest is there
};

} // namespace zentora::test
