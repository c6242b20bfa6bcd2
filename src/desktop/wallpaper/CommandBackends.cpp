#include "desktop/wallpaper/CommandBackends.h"

#include "desktop/wallpaper/CacheFiles.h"
#include "desktop/wallpaper/DesktopPicture.h"
#include "desktop/wallpaper/Presence.h"
#include "desktop/wallpaper/ReadBack.h"
#include "desktop/wallpaper/RootLayout.h"
#include "desktop/wallpaper/XRootBackend.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace zentora::wallpaper {

bool isPlainPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char(' ')) || path.endsWith(QLatin1Char(' '))
        || path.contains(QLatin1String("  ")))
        return false;
    for (const QChar ch : path) {
        const char16_t u = ch.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || (u >= u'0' && u <= u'9') || u == u'/' || u == u'.' || u == u'_' || u == u'-'
            || u == u'+' || u == u' ' || u == u'@' || u == u':';
        if (!plain)
            return false;
    }
    return true;
}

namespace {

// The argument lists of the swaybg processes of the sway listening on
// `swaySock` (sway starts them detached, but hands them its SWAYSOCK).
QList<QStringList> swaybgArguments(const QString &swaySock)
{
    const QByteArray mark = "SWAYSOCK=" + QFile::encodeName(swaySock);
    QList<QStringList> found;
    const QStringList pids
        = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (!pid.front().isDigit())
            continue;
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> parts = cmdline.readAll().split('\0');
        if (parts.isEmpty()
            || QFileInfo(QFile::decodeName(parts.first())).fileName() != QLatin1String("swaybg"))
            continue;
        QFile environ(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(mark))
            continue;
        QStringList arguments;
        for (const QByteArray &part : parts)
            arguments << QFile::decodeName(part);
        found << arguments;
    }
    return found;
}

} // namespace

Outcome SwayBackend::probe()
{
    if (m_env.swaySock.isEmpty())
        return Outcome::absent(QStringLiteral("SWAYSOCK is not set"));
    if (!unixSocketAnswers(m_env.swaySock))
        return Outcome::absent(QStringLiteral("sway does not answer on ") + m_env.swaySock);
    return Outcome::done();
}

Outcome SwayBackend::apply(const Request &request)
{
    const QString colour = backgroundColourName();
    QStringList arguments = {QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg")};
    QStringList shown; // what swaybg must be running with
    std::optional<DesktopPicture> picture;
    if (request.placement == Placement::None) {
        arguments << colour << QStringLiteral("solid_color");
        shown << QStringLiteral("-c") << colour;
    } else {
        // swaybg is handed this program's own decoding of the picture, under
        // a plain path (sway's command parser splits and unquotes): in the
        // cache when its path is plain, else in the session's runtime folder.
        for (const QString &base : {m_env.cacheHome(), m_env.xdgRuntimeDir}) {
            const QString folder = base + QStringLiteral("/zentora");
            if (base.isEmpty() || !isPlainPath(folder))
                continue;
            picture = desktopPicture(m_env, request, QStringLiteral("sway-"), false, deadline(),
                                     folder);
            if (picture->ok())
                break;
        }
        if (!picture)
            return Outcome::refused(QStringLiteral("no folder with a plain path for the picture"));
        if (!picture->ok())
            return Outcome::refused(picture->reason());
        const QString file = picture->file.path;
        const QString mode = request.placement == Placement::Centred ? QStringLiteral("center")
                                                                     : QStringLiteral("tile");
        arguments << file << mode << colour;
        shown << file << mode << colour;
    }
    const RunResult run = m_runner.run(QStringLiteral("swaymsg"), arguments);
    if (!run.ok)
        return Outcome::refused(run.reason + QLatin1Char(' ')
                                + QString::fromUtf8(run.output).trimmed());
    // Read back: sway starts a new swaybg with the picture, mode and colour.
    const Outcome shownNow = pollUntil(deadline(), [&] {
        for (const QStringList &args : swaybgArguments(m_env.swaySock)) {
            const bool image = args.contains(QLatin1String("-i"));
            if (image == (request.placement != Placement::None)
                && std::all_of(shown.cbegin(), shown.cend(),
                               [&](const QString &a) { return args.contains(a); }))
                return Outcome::done();
        }
        return Outcome::refused(QStringLiteral("no swaybg shows ") + shown.join(QLatin1Char(' ')));
    });
    if (shownNow.isDone() && picture)
        picture->removeOlder();
    return shownNow;
}

} // namespace zentora::wallpaper
