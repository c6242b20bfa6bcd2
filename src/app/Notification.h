#pragma once

#include <QString>

namespace zentora::wallpaper {
struct Environment;
}

namespace zentora::app {

// Tells the user `body` through the desktop's notifications
// (org.freedesktop.Notifications on the session bus), for when no window can
// be shown to say it. False when no notification server took it within
// `timeoutMs`; the caller has said it on stderr as well.
bool notifyUser(const wallpaper::Environment &env, const QString &summary, const QString &body,
                int timeoutMs = 3000);

} // namespace zentora::app
