#pragma once

// A desktop session of a test's own, for running the desktops' real programs:
// an Xvfb screen on a free display number (none for a Wayland compositor), a
// session bus of its own, a temporary HOME with its XDG folders, and the
// programs started in it. Every program runs in a process group of its own,
// so that what it starts (the services the bus activates, swaybg) ends with
// it; everything ends with the session, after a time limit at the latest.

#include "XvfbServer.h"

#include "desktop/wallpaper/Environment.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace test {

// An unprivileged user for the programs that refuse root (sway): made with
// useradd when the test runs as root and removed again; the current user
// otherwise.
class SessionUser final {
public:
    SessionUser();
    ~SessionUser();
    SessionUser(const SessionUser &) = delete;
    SessionUser &operator=(const SessionUser &) = delete;

    bool isReady() const { return m_uid >= 0; }
    QString errorString() const { return m_error; }
    bool isOther() const { return m_created; } // not the test's own user
    QString name() const { return m_name; }
    int uid() const { return m_uid; }
    int gid() const { return m_gid; }
    // `program` and `arguments` as this user, with exactly `environment`.
    QStringList command(const QString &program, const QStringList &arguments,
                        const QProcessEnvironment &environment) const;
    // Gives the user `path` (and what is below it).
    bool own(const QString &path) const;

private:
    QString m_name;
    QString m_error;
    int m_uid = -1;
    int m_gid = -1;
    bool m_created = false;
};

struct RunOutput {
    int exitCode = -1; // -1: did not start or end in time
    QByteArray out;
    QByteArray err;
};

class DesktopSession final {
public:
    struct Options {
        QSize screen = QSize(320, 240);
        // Several monitors on that screen (Xorg's dummy driver, see
        // XvfbServer.h); empty: one, on Xvfb.
        QList<QRect> monitors;
        bool x11 = true; // false: no Xvfb (a Wayland compositor brings its own)
        bool bus = true;
        // The bus may start services (xfconfd, dconf) from the usual folders;
        // false: it knows none.
        bool busActivation = true;
        // The bus knows its services from a folder of the session's own
        // (links to the system's), so that a test can take one away
        // (setServiceAvailable); only with busActivation.
        bool ownServiceFolder = false;
        // A stand-in system bus of the session's own (DBUS_SYSTEM_BUS_ADDRESS),
        // for the shells that want one: nothing owns a name on it.
        bool systemBus = false;
        const SessionUser *user = nullptr; // run the programs as this user
        // Laid over the session's own variables, for the bus (and so the
        // services it starts) and every program.
        QProcessEnvironment variables;
    };

    explicit DesktopSession(Options options);
    DesktopSession()
        : DesktopSession(Options())
    {
    }
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    bool isReady() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    QString display() const; // ":N", empty without X
    QList<QRect> monitors() const { return m_options.monitors; } // empty: the screen is one
    // The Xvfb itself (to stop it with SIGSTOP); 0 without X.
    qint64 xServerPid() const { return m_xvfb ? m_xvfb->processId() : 0; }
    QString busAddress() const { return m_busAddress; }
    // The session bus's dbus-daemon itself (to stop it with SIGSTOP); 0 without.
    qint64 busPid() const { return m_busPid; }
    // The process that owns `name` on the session bus; 0 when none does.
    qint64 busNameOwnerPid(const QString &name) const;
    // Makes the bus able, or unable, to start the service `name` (needs
    // ownServiceFolder); taking it away also ends the running one.
    bool setServiceAvailable(const QString &name, bool available);
    QString home() const;
    QString configHome() const { return home() + QStringLiteral("/.config"); }
    QString cacheHome() const { return home() + QStringLiteral("/.cache"); }
    QString stateHome() const { return home() + QStringLiteral("/.local/state"); }
    QString runtimeDir() const;

    // What the session's programs see; `extra` is laid over it.
    QProcessEnvironment environment() const;
    void setVariable(const QString &name, const QString &value) { m_extra.insert(name, value); }

    // The setter's snapshot of this session, for a desktop named `desktop`.
    zentora::wallpaper::Environment wallpaperEnvironment(const QString &desktop) const;

    // Starts a program of the session; it is stopped with the session.
    bool start(const QString &program, const QStringList &arguments);
    // What the programs started under `program`'s name wrote to stderr, to
    // tell in a failure's message.
    QByteArray programLog(const QString &program) const;
    // Starts an X window manager and waits until it manages the screen
    // (_NET_SUPPORTING_WM_CHECK on the root), as a session does before its
    // desktop: a window mapped while the manager takes over may stay unmapped.
    bool startWindowManager(const QString &program, const QStringList &arguments = {});
    // Runs one to its end within `timeoutMs`.
    RunOutput run(const QString &program, const QStringList &arguments,
                  int timeoutMs = 20000) const;
    // Stops the programs started so far, newest first.
    void stopPrograms();

    // Polls `ready` every 100 ms until it holds or `timeoutMs` have passed.
    static bool waitFor(const std::function<bool()> &ready, int timeoutMs);
    bool busNameOwned(const QString &name) const;

    // What the screen shows: the X root window (what a compositor draws on
    // it included), or a Wayland compositor's output through grim.
    QImage grabScreen() const;

private:
    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<XvfbServer> m_xvfb;
    struct Program;
    std::vector<std::unique_ptr<Program>> m_programs;
    std::unique_ptr<Program> m_bus;
    std::unique_ptr<Program> m_systemBus;
    QString m_busAddress;
    QString m_systemBusAddress;
    qint64 m_busPid = 0;
    QProcessEnvironment m_extra;
    QString m_error;

    QString startBus(bool system, Program &bus, QString &address, qint64 &pid);
    QString serviceFolder() const;
};

// What one request through the desktops' real programs may take in the
// tests (the program's own limit is 5 s): on a loaded machine they start and
// answer slowly, and a test fails only on a real fault.
inline constexpr int kRealDesktopTimeLimitMs = 60000;

// Whether a desktop program's desktop window (WM_CLASS `wmClass`) is shown
// on `display` now.
bool desktopWindowShown(const QString &display, const QString &wmClass);

// True when `actual` and `expected` have the same size and every pixel is
// within `tolerance` in each channel (desktops may round colours).
bool sameImage(const QImage &actual, const QImage &expected, int tolerance = 6);
// The screen as it must look for `picture` centred (per the whole screen),
// tiled from the top-left, or (null picture) the background colour alone.
QImage expectedScreen(QSize screen, const QImage &picture, bool tiled,
                      QRgb background = 0xff000000);
// The same on several monitors: a centred picture centred on each of them,
// a tiled one still from the screen's top-left corner.
QImage expectedScreen(QSize screen, const QImage &picture, bool tiled,
                      const QList<QRect> &monitors);

} // namespace test
