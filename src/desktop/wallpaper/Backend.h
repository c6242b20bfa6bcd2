#pragma once

#include "desktop/wallpaper/Environment.h"
#include "desktop/wallpaper/Picture.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>

namespace zentora::wallpaper {

// What the desktop is asked to show. Not store::Placement: an entry may ask
// each time, while a desktop is only ever told a picture's place or none.
enum class Placement { Centred, Tiled, None };

// Shown around a centred picture and as the whole desktop for "no wallpaper",
// on every desktop alike.
inline constexpr quint32 kBackgroundColour = 0x000000;
QString backgroundColourName(); // "#rrggbb"

// One request gives up after this long in all, over every backend it tries:
// a hung bus or program costs the user this much once, not once per backend.
inline constexpr int kRequestTimeLimitMs = 5000;
// A helper program or D-Bus call made outside a request waits this long.
inline constexpr int kCommandTimeoutMs = 5000;
inline constexpr int kDBusTimeoutMs = 5000;

// What is left of `deadline`, in whole milliseconds and at least 1 (0 means
// "no limit" to some of the calls it is handed to).
inline int msLeft(const QDeadlineTimer &deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 1, 24 * 3600 * 1000));
}

struct Request {
    Placement placement = Placement::None;
    QString path; // absolute; empty for None
    const Picture *picture = nullptr; // the file's pixels, read in; null for None
};

// What one backend made of a request.
struct [[nodiscard]] Outcome {
    enum class Kind {
        Done, // the desktop shows what was asked (read back)
        Absent, // its desktop is not there: the next candidate may try
        Refused, // its desktop is there and did not take it: a failure
    };
    Kind kind = Kind::Absent;
    QString reason;

    static Outcome done() { return {Kind::Done, QString()}; }
    static Outcome absent(QString why) { return {Kind::Absent, std::move(why)}; }
    static Outcome refused(QString why) { return {Kind::Refused, std::move(why)}; }
    bool isDone() const { return kind == Kind::Done; }
};

// How a helper program ended.
struct [[nodiscard]] RunResult {
    bool ok = false; // started and exited with status 0
    QString reason; // otherwise why, with its stderr
    QByteArray output; // its stdout
};

// Runs a helper program found on the snapshot's PATH, with an argument list
// and a time limit, never through a shell: what is left of the request's
// deadline unless a call names its own.
class ProcessRunner final {
public:
    explicit ProcessRunner(const Environment &env,
                           QDeadlineTimer deadline = QDeadlineTimer(kCommandTimeoutMs))
        : m_env(env)
        , m_deadline(deadline)
    {
    }
    RunResult run(const QString &program, const QStringList &arguments, int timeoutMs = 0) const;
    QString findProgram(const QString &program) const;

private:
    const Environment &m_env;
    QDeadlineTimer m_deadline;
};

// One way of setting the wallpaper.
class Backend {
public:
    virtual ~Backend() = default;
    // Whether the desktop's drawing part is running (its bus name owned, its
    // desktop window there): a settings write is trusted only then.
    virtual Outcome probe() = 0;
    // Writes the request and reads the desktop's own state back. Called
    // after a successful probe().
    virtual Outcome apply(const Request &request) = 0;
    // False for the sessions that show a wallpaper only while the program
    // that set it (or its pixmap) lives: they need it again at login.
    virtual bool keepsWallpaper() const { return true; }

    // The end of the request, shared by every backend it tries; probe() and
    // apply() give up by then.
    void setDeadline(QDeadlineTimer deadline) { m_deadline = deadline; }

protected:
    QDeadlineTimer deadline() const { return m_deadline; }
    int msLeft() const { return wallpaper::msLeft(m_deadline); }

private:
    QDeadlineTimer m_deadline{kRequestTimeLimitMs};
};

// Makes the backend for `id`. A backend that cannot be had (its module does
// not load) says why on every call.
using BackendMaker = std::function<std::unique_ptr<Backend>(BackendId id, const Environment &env,
                                                            const ProcessRunner &runner)>;

// The backends that need no more than Qt Core and XCB: the X root window,
// sway, LXDE and LXQt; null for the others.
std::unique_ptr<Backend> makeBuiltInBackend(BackendId id, const Environment &env,
                                            const ProcessRunner &runner);

// Every backend, linked into the program (GIO for GNOME, Cinnamon, MATE,
// KDE and XFCE): for the windows, which have loaded far more anyway.
std::unique_ptr<Backend> makeLinkedBackend(BackendId id, const Environment &env,
                                           const ProcessRunner &runner);


// A backend that could not be had (the desktops' module did not load). The
// session names its desktop, and whether that desktop is there cannot be
// told without the module: painting the root window instead could go unseen
// behind it, so the request ends here with the reason.
class UnavailableBackend final : public Backend {
public:
    explicit UnavailableBackend(QString reason)
        : m_reason(std::move(reason))
    {
    }
    Outcome probe() override { return Outcome::refused(m_reason); }
    Outcome apply(const Request &) override { return Outcome::refused(m_reason); }

private:
    QString m_reason;
};

} // namespace zentora::wallpaper
