#include "app/Notification.h"

#include "app/Logging.h"
#include "desktop/wallpaper/SessionBus.h"

namespace zentora::app {

bool notifyUser(const wallpaper::Environment &env, const QString &summary, const QString &body,
                int timeoutMs)
{
    const wallpaper::BusConnection bus = wallpaper::openSessionBus(env, timeoutMs);
    if (!bus) {
        qCInfo(lcApp) << "no notification: no session bus";
        return false;
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Lets the desktop show the program's name and icon with it.
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string("org.zentora.Zentora"));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(2)); // critical
    const QByteArray title = summary.toUtf8();
    const QByteArray text = body.toUtf8();
    GError *error = nullptr;
    const wallpaper::Variant reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify",
        g_variant_new("(susssasa{sv}i)", "Zentora", 0u, "org.zentora.Zentora", title.constData(),
                      text.constData(), &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error));
    if (!reply) {
        const wallpaper::Error owned(error);
        qCInfo(lcApp) << "no notification:" << (error ? error->message : "no answer");
        return false;
    }
    qCInfo(lcApp) << "the desktop was told:" << summary;
    return true;
}

} // namespace zentora::app
