#include "desktop/wallpaper/DesktopWallpaperSetter.h"

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/CommandBackends.h"
#include "desktop/wallpaper/LastWallpaper.h"
#include "desktop/wallpaper/Logging.h"
#include "desktop/wallpaper/PcmanfmBackend.h"
#include "desktop/wallpaper/PictureCheck.h"
#include "desktop/wallpaper/XRootBackend.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace zentora::wallpaper {

std::unique_ptr<Backend> makeBuiltInBackend(BackendId id, const Environment &env,
                                            const ProcessRunner &runner)
{
    switch (id) {
    case BackendId::Lxde:
        return std::make_unique<PcmanfmBackend>(PcmanfmBackend::Flavour::Lxde, env, runner);
    case BackendId::Lxqt:
        return std::make_unique<PcmanfmBackend>(PcmanfmBackend::Flavour::Lxqt, env, runner);
    case BackendId::Sway:
        return std::make_unique<SwayBackend>(env, runner);
    case BackendId::XRoot:
        return std::make_unique<XRootBackend>(env.display);
    case BackendId::Gnome:
    case BackendId::Cinnamon:
    case BackendId::Mate:
    case BackendId::Kde:
    case BackendId::Xfce:
        break;
    }
    return nullptr;
}

namespace {

ApplyResult failure(const QString &backend, const QString &reason)
{
    qCWarning(lcWallpaper).noquote()
        << (backend.isEmpty() ? QString() : backend + QStringLiteral(": ")) + reason;
    return {false, backend, reason};
}

// One backend's say: it shows the request, it is not there (the next may
// try), or it ends the request.
enum class Say { Shown, NotThere, Failed };

Say tryBackend(Backend &backend, const QString &name, const Request &request, QString &reason)
{
    const Outcome probe = backend.probe();
    if (probe.kind == Outcome::Kind::Absent) {
        qCDebug(lcWallpaper).noquote() << name << "is not there:" << probe.reason;
        reason = probe.reason;
        return Say::NotThere;
    }
    // There, or it cannot be told (a bus that does not answer): from here on
    // the desktop's answer is the request's, and nothing is painted behind it.
    const Outcome outcome = probe.isDone() ? backend.apply(request) : probe;
    if (!outcome.isDone()) {
        reason = outcome.reason;
        return Say::Failed;
    }
    qCDebug(lcWallpaper).noquote() << name << "shows the wallpaper";
    return Say::Shown;
}

// Each fitting backend in turn, within one deadline: one whose desktop is
// absent hands over to the next, the first that is there decides.
ApplyResult setOnDesktop(const Environment &env, const BackendMaker &make, const Request &request,
                         int timeLimitMs)
{
    const QDeadlineTimer deadline(timeLimitMs);
    const ProcessRunner runner(env, deadline);
    QStringList absent;
    for (const BackendId id : chooseBackends(env)) {
        const std::unique_ptr<Backend> backend = make(id, env, runner);
        backend->setDeadline(deadline);
        const QString name = backendName(id);
        QString reason;
        switch (tryBackend(*backend, name, request, reason)) {
        case Say::Shown:
            return {true, name, QString()};
        case Say::Failed:
            return failure(name, reason);
        case Say::NotThere:
            absent << name + QStringLiteral(": ") + reason;
            break;
        }
    }
    if (absent.isEmpty())
        return failure(
            QString(),
            QStringLiteral("no desktop to set the wallpaper on (no DISPLAY, no known desktop)"));
    return failure(QString(),
                   QStringLiteral("no desktop took the wallpaper (")
                       + absent.join(QStringLiteral("; ")) + QLatin1Char(')'));
}

void remember(const Environment &env, const LastWallpaper &last)
{
    const QString file = lastWallpaperFile(env);
    if (!writeLastWallpaper(file, last))
        qCWarning(lcWallpaper).noquote() << "cannot keep the last wallpaper in" << file;
}

} // namespace

DesktopWallpaperSetter::DesktopWallpaperSetter(Environment env, BackendMaker make,
                                               OtherFormatReader readOther)
    : m_env(std::move(env))
    , m_make(std::move(make))
    , m_readOther(readOther)
{
}

ApplyResult DesktopWallpaperSetter::apply(const QString &path, store::Placement placement)
{
    if (placement == store::Placement::AskEachTime)
        return failure(QString(), QStringLiteral("no placement was chosen"));
    if (path.isEmpty())
        return failure(QString(), QStringLiteral("no file was named"));
    // Absolute, so that no helper program takes it for an option.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const LoadedPicture loaded = Picture::load(absolute, kBackgroundColour, m_readOther);
    if (loaded.result != LoadResult::Ok)
        return failure(QString(), pictureFailure(absolute, loaded.reason));
    const Request request{placement == store::Placement::Centred ? Placement::Centred
                                                                 : Placement::Tiled,
                          absolute, &loaded.picture};
    ApplyResult result = setOnDesktop(m_env, m_make, request, m_timeLimitMs);
    if (result.ok)
        remember(m_env, {absolute, placement});
    return result;
}

ApplyResult DesktopWallpaperSetter::clear()
{
    ApplyResult result
        = setOnDesktop(m_env, m_make, Request{Placement::None, QString(), nullptr}, m_timeLimitMs);
    if (result.ok)
        remember(m_env, {});
    return result;
}

ApplyResult DesktopWallpaperSetter::restore(int waitMs)
{
    const QString file = lastWallpaperFile(m_env);
    const std::optional<LastWallpaper> last = readLastWallpaper(file);
    if (!last)
        return {true, QString(),
                QStringLiteral("no wallpaper to restore (") + file + QLatin1Char(')')};

    // The session's desktop: the first candidate that is there, waiting a
    // while for the one the session names first.
    const ProcessRunner runner(m_env);
    const std::vector<BackendId> ids = chooseBackends(m_env);
    QElapsedTimer timer;
    timer.start();
    for (const BackendId id : ids) {
        const std::unique_ptr<Backend> backend = m_make(id, m_env, runner);
        // Each look gets the time of a request of its own.
        const auto probe = [&] {
            backend->setDeadline(QDeadlineTimer(m_timeLimitMs));
            return backend->probe();
        };
        Outcome there = probe();
        const bool waitForIt = id == ids.front() && id != BackendId::XRoot;
        while (!there.isDone() && waitForIt && timer.elapsed() < waitMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            there = probe();
        }
        // A desktop that is there and cannot be asked (a server or bus that
        // does not answer) says the same to the apply: it ends here.
        if (there.kind == Outcome::Kind::Refused)
            return failure(backendName(id), there.reason);
        if (!there.isDone())
            continue;
        if (backend->keepsWallpaper())
            return {true, backendName(id), QStringLiteral("the desktop keeps its own wallpaper")};
        break;
    }
    return last->path.isEmpty() ? clear() : apply(last->path, last->placement);
}

} // namespace zentora::wallpaper
