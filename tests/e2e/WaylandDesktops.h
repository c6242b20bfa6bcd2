#pragma once

// The Wayland sessions users run, brought up for real and headless, each as
// an unprivileged user with its own buses: GNOME Shell (a virtual monitor),
// kwin_wayland with plasmashell (a virtual output), and sway (its headless
// backend). Each compositor starts its own Xwayland on the first free display
// number, so it runs in a network and mount namespace of its own with its own
// /tmp/.X11-unix, and every client of the test runs in that namespace.

#include "DesktopSession.h"

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

namespace test {

enum class WaylandKind { Gnome, Plasma, Sway };

// A window as the compositor (native) or the X server (Xwayland) has it.
struct ShownWindow {
    QString id; // "0x…" on X; the compositor's own id natively
    QRect rect; // on X without the manager's frame; natively the compositor's frame
    bool shown = true; // mapped, not minimised, on the visible workspace
    bool active = false; // has the keyboard
    QString parent; // X: WM_TRANSIENT_FOR; natively the parent's caption where known
    bool modal = false;
    bool urgent = false; // natively on sway: marked for the user's attention
};

class WaylandDesktop {
public:
    virtual ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop &) = delete;
    WaylandDesktop &operator=(const WaylandDesktop &) = delete;

    static std::unique_ptr<WaylandDesktop> create(WaylandKind kind);

    // Empty when the session is up and its Xwayland answers.
    virtual QString start() = 0;
    void stop();
    [[nodiscard]] virtual QSize screen() const = 0;
    // Whether the compositor tiles ordinary windows (it decides their place).
    [[nodiscard]] virtual bool tiles() const { return false; }

    // `program` in the session, as its user, in the compositor's namespace.
    [[nodiscard]] QStringList command(const QString &program, const QStringList &arguments,
                                      const QProcessEnvironment &extra) const;
    // The same in a mount namespace of its own where Qt's platform plugins
    // are `platforms`' and without X11: a session with neither Qt's Wayland
    // plugin nor Xwayland.
    [[nodiscard]] QStringList commandWithoutX11(const QString &program,
                                                const QStringList &arguments,
                                                const QProcessEnvironment &extra,
                                                const QString &platforms) const;
    RunOutput run(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &extra = {}, int timeoutMs = 20000) const;
    [[nodiscard]] virtual QProcessEnvironment environment() const;
    [[nodiscard]] QString home() const { return m_session->home(); }
    [[nodiscard]] QString busAddress() const { return m_session->busAddress(); }
    [[nodiscard]] qint64 namespacePid() const { return m_compositor.processId(); }
    bool own(const QString &path) const { return m_user.own(path); }

    // The windows titled exactly `name`: the program's Wayland ones
    // (`native`) or its X ones.
    [[nodiscard]] virtual QList<ShownWindow> windows(const QString &name, bool native) const;
    // An X property of `window` (empty: the root).
    [[nodiscard]] QString property(const QString &window, const QString &name) const;
    // Presses `key` (an X key name, "alt+v" with a modifier) into the window
    // that has the keyboard; false when the session offers no way in.
    virtual bool pressKey(const QString &key, bool native);
    // Takes `window` away from the user's sight: minimised, or on another
    // workspace where the compositor knows no minimising.
    virtual bool putAway(const ShownWindow &window, bool native);
    // What the compositor does with a granted activation (sway's
    // focus_on_window_activation); false where it has no such setting.
    virtual bool setActivation(const QString &mode)
    {
        (void)mode;
        return false;
    }
    // The desktop's own record of the wallpaper's position.
    [[nodiscard]] virtual QString wallpaperState() const = 0;
    // The screen into $ZENTORA_SCREENSHOTS/NAME.png when that is set and the
    // session has a way to take it.
    virtual void screenshot(const QString &name) const;

protected:
    WaylandDesktop() = default;
    // The session with its buses, then `program` as its user in a new
    // namespace, its errors into `log` in the session's home.
    QString startSession(DesktopSession::Options options);
    QString startCompositor(const QString &program, const QStringList &arguments,
                            const QString &log);
    // Waits for the namespace's Xwayland (its cookie, when it has one, in
    // the runtime folder named like `authPattern`).
    QString findXwayland(const QString &authPattern);
    // Starts a helper of the session (a shell) in the namespace; it ends
    // with the compositor.
    bool startInSession(const QString &program, const QStringList &arguments,
                        const QProcessEnvironment &extra, const QString &log);
    QList<ShownWindow> xWindows(const QString &name) const;
    QString compositorLog() const;

    SessionUser m_user;
    std::unique_ptr<DesktopSession> m_session;
    QProcess m_compositor;
    QString m_compositorLog;
    QString m_waylandDisplay;
    QString m_display;
    QString m_xauthority;
    std::vector<std::unique_ptr<QProcess>> m_helpers;
};

} // namespace test
