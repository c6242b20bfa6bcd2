#pragma once

// The few XCB handles the root painter and the desktop probes share: replies
// freed by RAII, and a connection to one display's screen that gives up at a
// deadline.

#include <QDeadlineTimer>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace zentora::wallpaper::xcb {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// A connection of its own to one display and the screen it names.
//
// XCB waits for a server without end, and a stopped X server (SIGSTOP, a
// frozen session) takes connections and never answers. So connecting waits
// only until the deadline, and a connection still open then is cut on its
// reading side: every XCB call still waiting on it (a reply, a request that
// fills the socket) returns at once, with no reply and the connection in
// error. Nothing needs to check the time between calls; timedOut() tells
// afterwards why the answers stopped.
class Display final {
public:
    Display() = default;
    ~Display();
    Display(Display &&other) noexcept;
    Display &operator=(Display &&other) noexcept;
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    explicit operator bool() const { return m_screen != nullptr; }
    xcb_connection_t *connection() const { return m_connection; }
    xcb_screen_t *screen() const { return m_screen; }
    // The server did not answer by the deadline, while connecting or later.
    bool timedOut() const;
    // Why there is no connection, or why it stopped answering, naming the
    // display; empty while it answers.
    QString failure() const;

    struct Watch;

private:
    friend Display connectTo(const QString &display, QDeadlineTimer deadline);
    void release();

    std::shared_ptr<Watch> m_watch;
    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
    QString m_display;
    int m_limitMs = 0;
    bool m_refused = false; // no server took the connection
};

// Connects to `display` (the DISPLAY value; empty: none) until `deadline`;
// the connection is cut if the server still holds it then.
Display connectTo(const QString &display, QDeadlineTimer deadline);

} // namespace zentora::wallpaper::xcb
