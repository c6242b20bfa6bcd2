#pragma once

// A screen of the test's own under one desktop's real window manager: an
// Xvfb, a session bus and a stand-in system bus (GNOME Shell will not start
// without one), and the manager itself, all run as an unprivileged user
// (GNOME Shell refuses root) and all ended with the object.

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zentora::test {

// One desktop's window manager and how it is started on a bare X server.
struct WindowManagerKind {
    QString name; // as the tests call it: "xfwm4", "mutter", …
    QString program;
    QStringList arguments;
    QString package; // the Debian package that brings `program`
    // XDG_CURRENT_DESKTOP in that desktop's session, which Qt reads to pick
    // its desktop theme (how Enter on a focused button acts, among other
    // things); empty for a manager of no desktop's.
    QString desktop;
    // A root property the manager sets late in its start, once it takes new
    // windows (openbox: its check window comes well before); empty: the
    // check window is enough.
    QByteArray readyProperty = {};
    // GNOME Shell: opens its overview once it has started, where no new
    // window gets the keyboard; the session is ready once it has been left.
    bool startsInOverview = false;
};

// Every manager the window tests run under, one desktop each.
[[nodiscard]] const QList<WindowManagerKind> &windowManagers();
[[nodiscard]] std::optional<WindowManagerKind> windowManager(const QString &name);

class ManagedScreen final {
public:
    ManagedScreen(const WindowManagerKind &manager, QSize size);
    ~ManagedScreen();
    ManagedScreen(const ManagedScreen &) = delete;
    ManagedScreen &operator=(const ManagedScreen &) = delete;

    [[nodiscard]] bool isReady() const { return m_error.isEmpty(); }
    [[nodiscard]] QString errorString() const { return m_error; }
    [[nodiscard]] QString display() const;
    // What the manager wrote to its standard error, for a failure's message.
    [[nodiscard]] QByteArray log() const;
    // The whole screen as it shows now, frames included.
    [[nodiscard]] QImage grab() const;

private:
    bool startBus(const QString &socket);
    bool leaveOverview();

    // The session's user, Xvfb and programs (kept out of this header: their
    // namespace would clash with the tests' own).
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    QString m_logFile;
    QString m_error;
};

} // namespace zentora::test
