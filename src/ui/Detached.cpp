#include "ui/Detached.h"

#include <QMetaObject>

#include <thread>

namespace zentora::ui {

void DetachedReturn::post(std::function<void()> deliver)
{
    // Held only for the posting: the receiver's cut() never waits longer.
    const std::lock_guard lock(m_mutex);
    if (m_receiver)
        QMetaObject::invokeMethod(m_receiver, std::move(deliver), Qt::QueuedConnection);
}

void DetachedReturn::cut()
{
    const std::lock_guard lock(m_mutex);
    m_receiver = nullptr;
}

void runDetached(std::function<void()> work)
{
    std::thread(std::move(work)).detach();
}

} // namespace zentora::ui
