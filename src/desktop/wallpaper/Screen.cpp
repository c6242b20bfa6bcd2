#include "desktop/wallpaper/Screen.h"

#include "desktop/wallpaper/Presence.h"
#include "desktop/wallpaper/XScreen.h"

namespace zentora::wallpaper {

namespace {

bool waylandAnswers(const Environment &env)
{
    const bool absolute = env.waylandDisplay.startsWith(QLatin1Char('/'));
    if (env.waylandDisplay.isEmpty() || (!absolute && env.xdgRuntimeDir.isEmpty()))
        return false;
    return unixSocketAnswers(absolute ? env.waylandDisplay
                                      : env.xdgRuntimeDir + QLatin1Char('/') + env.waylandDisplay);
}

} // namespace

Screen screenOf(const Environment &env, QDeadlineTimer deadline)
{
    const QString platform = env.qpaPlatform.section(QLatin1Char(':'), 0, 0).trimmed();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return Screen::Offscreen;
    if (platform == QLatin1String("xcb"))
        return xDisplayAnswers(env.display, deadline) ? Screen::Visible : Screen::Unreachable;
    if (platform == QLatin1String("wayland"))
        return waylandAnswers(env) ? Screen::Visible : Screen::Unreachable;
    return xDisplayAnswers(env.display, deadline) || waylandAnswers(env) ? Screen::Visible
                                                                         : Screen::Unreachable;
}

} // namespace zentora::wallpaper
