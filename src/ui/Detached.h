#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace zentora::ui {

// The way back from a worker that nobody waits for. A stat() on a stalled
// file system (a FUSE or network mount whose server stopped) may never
// return, and neither the window nor the program's end may wait for it: the
// worker runs on a detached thread, and its result reaches the receiver
// only while the receiver lives.
class DetachedReturn final {
public:
    explicit DetachedReturn(QObject *receiver)
        : m_receiver(receiver)
    {
    }

    // From the worker: `deliver` runs on the receiver's thread, unless the
    // receiver is gone by then (its pending calls go with it).
    void post(std::function<void()> deliver);
    // From the receiver, before it goes: nothing more is posted to it.
    void cut();

private:
    std::mutex m_mutex;
    QObject *m_receiver;
};

// Runs `work` on a thread of its own that is never joined; it ends with the
// process if it has not ended before.
void runDetached(std::function<void()> work);

} // namespace zentora::ui
