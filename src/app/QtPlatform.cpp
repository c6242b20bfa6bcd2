#include "app/QtPlatform.h"

#include "desktop/wallpaper/Environment.h"
#include "desktop/wallpaper/XRootBackend.h"

#include <QDir>
#include <QLibraryInfo>

namespace zentora::app {

PlatformChoice choosePlatform(const QString &requested, bool waylandSession, bool waylandPlugin,
                              bool xDisplayAnswers)
{
    const QString asked = requested.section(QLatin1Char(':'), 0, 0).trimmed();
    const bool wantsWayland
        = asked.startsWith(QLatin1String("wayland")) || (asked.isEmpty() && waylandSession);
    if (!wantsWayland || waylandPlugin)
        return {};
    if (asked.isEmpty() && xDisplayAnswers)
        return {QStringLiteral("xcb"), {}};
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
    return choosePlatform(env.qpaPlatform, waylandSession, hasWaylandPlugin(pluginFolders),
                          wallpaper::xDisplayAnswers(env.display));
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
