#include "platform/wallpaper/SessionBus.h"

namespace zentora::wallpaper {

SessionBus openSessionBus(const Environment &env)
{
    QByteArray address = env.dbusSessionBusAddress.toUtf8();
    if (address.isEmpty()) {
        gchar *found = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!found)
            return nullptr;
        address = found;
        g_free(found);
    }
    const auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                            | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection *c = g_dbus_connection_new_for_address_sync(address.constData(), flags,
                                                                nullptr, nullptr, nullptr);
    if (c)
        g_dbus_connection_set_exit_on_close(c, FALSE);
    return SessionBus(c);
}

} // namespace zentora::wallpaper
