#include "desktop/wallpaper/KdeBackend.h"

#include "desktop/wallpaper/CacheFiles.h"
#include "desktop/wallpaper/DesktopPicture.h"
#include "desktop/wallpaper/GioSettingsBackend.h"
#include "desktop/wallpaper/PlasmaScripts.h"
#include "desktop/wallpaper/PngFile.h"
#include "desktop/wallpaper/Presence.h"
#include "desktop/wallpaper/SessionBus.h"

#include <QStringList>

#include <optional>

namespace zentora::wallpaper {

namespace {

// What evaluateScript gave: whether the script ran, and what it printed or
// Plasma's or the bus's words.
struct ScriptReply {
    bool ok = false;
    QString text; // printed output, or the error
};

ScriptReply evaluate(GDBusConnection *bus, const QString &script, int timeoutMs)
{
    const QByteArray utf8 = script.toUtf8();
    GError *error = nullptr;
    // Not started on demand: without a running Plasma there is nothing to set.
    Variant reply(g_dbus_connection_call_sync(
        bus, "org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript",
        g_variant_new("(s)", utf8.constData()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs,
        nullptr, &error));
    Error owned(error);
    if (!reply)
        return {false, QString::fromUtf8(owned ? owned->message : "no reply")};
    QString printed;
    if (g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(s)"))) {
        const gchar *text = nullptr;
        g_variant_get(reply.get(), "(&s)", &text);
        printed = QString::fromUtf8(text);
    }
    return {true, printed};
}

QString cacheFolder(const Environment &env)
{
    return env.cacheHome() + QStringLiteral("/zentora");
}

// Plasma starts its tiling at each monitor's middle: each desktop is handed
// instead the part of the screen its monitor shows, tiled by this program
// from the screen's top-left corner as on bare X, one file per monitor and
// shown at its size (centred). `files` receives them.
Outcome drawTilesForEach(GDBusConnection *bus, const Environment &env, const Request &request,
                         int timeoutMs, PlasmaWallpaper &wallpaper, QStringList &files)
{
    if (!request.picture || request.picture->isNull())
        return Outcome::refused(QStringLiteral("no picture to hand over"));
    const ScriptReply asked = evaluate(bus, plasmaDesktopsScript(), timeoutMs);
    if (!asked.ok)
        return Outcome::refused(QStringLiteral("Plasma did not name its desktops: ") + asked.text);
    const std::vector<PlasmaDesktop> desktops = plasmaDesktops(asked.text);
    if (desktops.empty())
        return Outcome::refused(QStringLiteral("Plasma named no desktop"));
    wallpaper.placement = Placement::Centred;
    // What a file is drawn from, for its name: an older file of the same
    // name is the same picture.
    const QByteArray from = backgroundColourName().toLatin1() + '\0' + request.path.toUtf8() + '\0'
        + request.picture->fileBytes();
    for (const PlasmaDesktop &desktop : desktops) {
        const Rect area = desktop.area;
        const QByteArray key = "tile " + QByteArray::number(area.x) + ','
            + QByteArray::number(area.y) + ',' + QByteArray::number(area.width) + ','
            + QByteArray::number(area.height) + '\0' + from;
        const CacheFile file = contentImage(
            cacheFolder(env), QStringLiteral("plasma-a-"), key,
            [&] { return tiledPngFile(*request.picture, area); }, true, QStringLiteral(".png"));
        if (!file.ok())
            return Outcome::refused(file.reason);
        wallpaper.byDesktop[desktop.id] = fileUri(file.path);
        files << file.path;
    }
    return Outcome::done();
}

Outcome setAndReadBack(GDBusConnection *bus, const PlasmaWallpaper &wallpaper,
                       QDeadlineTimer deadline)
{
    // A Plasma that answers and refuses (widgets locked) is a failure of its
    // own: the root window it covers is not painted instead.
    const ScriptReply set
        = evaluate(bus, plasmaScript(wallpaper, backgroundColourName()), msLeft(deadline));
    if (!set.ok)
        return Outcome::refused(QStringLiteral("Plasma refused the wallpaper: ") + set.text);
    const ScriptReply back = evaluate(bus, plasmaReadBackScript(), msLeft(deadline));
    if (!back.ok)
        return Outcome::refused(QStringLiteral("Plasma did not read the wallpaper back: ")
                                + back.text);
    const QString problem = plasmaReadBackProblem(back.text, wallpaper);
    if (!problem.isEmpty())
        return Outcome::refused(QStringLiteral("Plasma did not take the wallpaper: ") + problem);
    return Outcome::done();
}

} // namespace

Outcome KdeBackend::probe()
{
    return busNameOwned(m_env, "org.kde.plasmashell", msLeft());
}

Outcome KdeBackend::apply(const Request &request)
{
    const BusConnection bus = openSessionBus(m_env, msLeft());
    if (!bus)
        return bus.problem;
    PlasmaWallpaper wallpaper{request.placement, QString(), {}};
    std::optional<DesktopPicture> file;
    QStringList tiles;
    if (request.placement == Placement::Tiled) {
        const Outcome drawn
            = drawTilesForEach(bus.get(), m_env, request, msLeft(), wallpaper, tiles);
        if (!drawn.isDone())
            return drawn;
    } else if (request.placement == Placement::Centred) {
        // Plasma centres on each monitor, as the root window is painted.
        file = desktopPicture(m_env, request, QStringLiteral("plasma-"), false, deadline());
        if (!file->ok())
            return Outcome::refused(file->reason());
        wallpaper.url = fileUri(file->file.path);
    }
    const Outcome taken = setAndReadBack(bus.get(), wallpaper, deadline());
    if (!taken.isDone())
        return taken;
    if (file) {
        file->removeOlder();
    } else if (!tiles.isEmpty()) {
        removeOtherCacheFiles(cacheFolder(m_env), QStringLiteral("plasma-a-"), tiles);
        removeOtherCacheFiles(cacheFolder(m_env), QStringLiteral("plasma-b-"), QStringList());
    }
    return Outcome::done();
}

} // namespace zentora::wallpaper
