#include "desktop/wallpaper/Xcb.h"

#include "desktop/wallpaper/Backend.h"

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace zentora::wallpaper::xcb {

// Shared by the connection's owner and the thread that connects and then
// keeps the deadline. The owner touches the connection only after it is
// made, the thread only under the lock and never after the owner let go:
// so the socket it cuts is never one closed and reused meanwhile.
struct Display::Watch {
    std::mutex mutex;
    std::condition_variable changed;
    xcb_connection_t *connection = nullptr;
    int screenNumber = 0;
    bool connected = false; // xcb_connect() has returned
    bool released = false; // the owner is done with it
    bool cut = false; // the deadline came first
};

namespace {

using Clock = std::chrono::steady_clock;

void connectAndKeepTime(const std::shared_ptr<Display::Watch> &watch, const QByteArray &name,
                        Clock::time_point end)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    std::unique_lock lock(watch->mutex);
    if (watch->released) {
        // Given up on while it connected: nobody else has it.
        lock.unlock();
        xcb_disconnect(c);
        return;
    }
    watch->connection = c;
    watch->screenNumber = screenNumber;
    watch->connected = true;
    watch->changed.notify_all();
    if (watch->changed.wait_until(lock, end, [&] { return watch->released; }))
        return;
    // Reading side only: a blocked read or poll sees the end at once, and
    // nothing written later raises SIGPIPE.
    if (!xcb_connection_has_error(c))
        ::shutdown(xcb_get_file_descriptor(c), SHUT_RD);
    watch->cut = true;
}

xcb_screen_t *screenNumbered(xcb_connection_t *c, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; it.rem && number > 0; --number)
        xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

} // namespace

Display connectTo(const QString &display, QDeadlineTimer deadline)
{
    Display x;
    x.m_display = display;
    x.m_limitMs = msLeft(deadline);
    x.m_refused = true;
    if (display.isEmpty())
        return x;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(x.m_limitMs);
    auto watch = std::make_shared<Display::Watch>();
    try {
        std::thread(connectAndKeepTime, watch, display.toLocal8Bit(), end).detach();
    } catch (const std::system_error &) {
        return x;
    }
    x.m_watch = watch;
    std::unique_lock lock(watch->mutex);
    if (!watch->changed.wait_until(lock, end, [&] { return watch->connected; })) {
        watch->cut = true;
        watch->released = true; // the thread disconnects once through
        x.m_refused = false;
        return x;
    }
    lock.unlock();
    x.m_connection = watch->connection;
    if (xcb_connection_has_error(x.m_connection))
        return x;
    x.m_refused = false;
    x.m_screen = screenNumbered(x.m_connection, watch->screenNumber);
    return x;
}

Display::~Display()
{
    release();
}

Display::Display(Display &&other) noexcept
{
    *this = std::move(other);
}

Display &Display::operator=(Display &&other) noexcept
{
    if (this == &other)
        return *this;
    release();
    m_watch = std::exchange(other.m_watch, nullptr);
    m_connection = std::exchange(other.m_connection, nullptr);
    m_screen = std::exchange(other.m_screen, nullptr);
    m_display = std::move(other.m_display);
    m_limitMs = other.m_limitMs;
    m_refused = other.m_refused;
    return *this;
}

void Display::release()
{
    if (m_watch) {
        {
            const std::lock_guard lock(m_watch->mutex);
            m_watch->released = true;
        }
        m_watch->changed.notify_all();
    }
    if (m_connection)
        xcb_disconnect(m_connection);
    m_watch.reset();
    m_connection = nullptr;
    m_screen = nullptr;
}

bool Display::timedOut() const
{
    if (!m_watch)
        return false;
    const std::lock_guard lock(m_watch->mutex);
    return m_watch->cut;
}

QString Display::failure() const
{
    if (timedOut())
        return QStringLiteral("the X server on %1 did not answer within %2 ms")
            .arg(m_display)
            .arg(m_limitMs);
    if (m_display.isEmpty())
        return QStringLiteral("no X display");
    if (m_refused || !m_screen)
        return QStringLiteral("no X server answers on ") + m_display;
    if (xcb_connection_has_error(m_connection))
        return QStringLiteral("the X server on %1 closed the connection").arg(m_display);
    return QString();
}

} // namespace zentora::wallpaper::xcb
