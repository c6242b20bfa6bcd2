#include "app/QtPlatform.h"

#include "desktop/wallpaper/Environment.h"
#include "desktop/wallpaper/XScreen.h"

#include <QDir>
#include <QLibraryInfo>

namespace zentora::app {

PlatformChoice choosePlatform(const PlatformSession &session)
{
    const QString asked = session.requested.section(QLatin1Char(':'), 0, 0).trimmed();
    const bool chosenByUs = asked.isEmpty() && session.wayland;
    if (chosenByUs && session.xDisplayAnswers && (session.placesWindows || !session.waylandPlugin))
        return {QStringLiteral("xcb"), {}};
    const bool wantsWayland = asked.startsWith(QLatin1String("wayland")) || chosenByUs;
    if (!wantsWayland || session.waylandPlugin)
        return {};
    return {
        {},
        QStringLiteral("Wayland の画面に接続するための Qt のプラグインがインストールされていません "
                       "(パッケージ qt6-wayland)。")};
}

PlatformChoice platformForSession(const wallpaper::Environment &env, const QString &sessionType,
                                  const QStringList &pluginFolders)
{
    const bool waylandSession
        = !env.waylandDisplay.isEmpty() || sessionType == QLatin1String("wayland");
    PlatformSession session;
    session.requested = env.qpaPlatform;
    session.wayland = waylandSession;
    const std::vector<wallpaper::BackendId> desktops = wallpaper::chooseBackends(env);
    session.placesWindows = !desktops.empty()
        && (desktops.front() == wallpaper::BackendId::Gnome
            || desktops.front() == wallpaper::BackendId::Kde);
    session.waylandPlugin = hasWaylandPlugin(pluginFolders);
    // Asked only when it decides: connecting starts an Xwayland that waits
    // for its first client.
    session.xDisplayAnswers = waylandSession && session.requested.isEmpty()
        && (session.placesWindows || !session.waylandPlugin)
        && wallpaper::xDisplayAnswers(env.display);
    return choosePlatform(session);
}

bool hasWaylandPlugin(const QStringList &folders)
{
    // Compared by hand: a name filter would compile a regular expression,
    // which brings half a megabyte of matcher into every start.
    for (const QString &folder : folders) {
        for (const QString &name : QDir(folder).entryList(QDir::Files)) {
            if (name.startsWith(QLatin1String("libqwayland"))
                && name.endsWith(QLatin1String(".so")))
                return true;
        }
    }
    return false;
}

QStringList platformPluginFolders()
{
    QStringList folders;
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty())
        folders << own;
    for (const QString &path :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << path + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    return folders;
}

} // namespace zentora::app
