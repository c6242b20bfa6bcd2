#include "desktop/wallpaper/SessionBus.h"

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/Presence.h"

namespace zentora::wallpaper {

namespace {

struct Pending {
    GDBusConnection *connection = nullptr;
    QString error;
    bool finished = false;
    bool timedOut = false;
};

void connected(GObject *, GAsyncResult *result, gpointer data)
{
    auto *pending = static_cast<Pending *>(data);
    GError *error = nullptr;
    pending->connection = g_dbus_connection_new_for_address_finish(result, &error);
    Error owned(error);
    if (owned)
        pending->error = QString::fromUtf8(owned->message);
    pending->finished = true;
}

gboolean timedOut(gpointer data)
{
    static_cast<Pending *>(data)->timedOut = true;
    return G_SOURCE_REMOVE;
}

} // namespace

BusConnection openSessionBus(const Environment &env, int timeoutMs)
{
    QByteArray address = env.dbusSessionBusAddress.toUtf8();
    if (address.isEmpty()) {
        gchar *found = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // "autolaunch:" would start a bus daemon that outlives the program.
        if (!found || g_str_has_prefix(found, "autolaunch:")) {
            g_free(found);
            return {nullptr, Outcome::absent(QStringLiteral("no session bus"))};
        }
        address = found;
        g_free(found);
    }
    const auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                            | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

    // Connecting (and the bus's Hello) is given the same time limit as the
    // calls: run it on a main context of our own until it ends or time is up.
    GMainContext *context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable *cancellable = g_cancellable_new();
    Pending pending;
    g_dbus_connection_new_for_address(address.constData(), flags, nullptr, cancellable, connected,
                                      &pending);
    GSource *timer = g_timeout_source_new(guint(timeoutMs));
    g_source_set_callback(timer, timedOut, &pending, nullptr);
    g_source_attach(timer, context);
    while (!pending.finished) {
        if (pending.timedOut)
            g_cancellable_cancel(cancellable);
        g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(timer);
    g_source_unref(timer);
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);

    const QString where = QString::fromUtf8(address);
    if (pending.connection) {
        g_dbus_connection_set_exit_on_close(pending.connection, FALSE);
        return {SessionBus(pending.connection), Outcome::done()};
    }
    if (pending.timedOut)
        return {nullptr,
                Outcome::refused(QStringLiteral("the session bus (%1) did not answer within %2 ms")
                                     .arg(where)
                                     .arg(timeoutMs))};
    return {nullptr,
            Outcome::absent(QStringLiteral("no session bus at %1: %2").arg(where, pending.error))};
}

Outcome busNameOwned(GDBusConnection *bus, const char *name, int timeoutMs)
{
    GError *error = nullptr;
    Variant reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "NameHasOwner",
                                              g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                                              G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error));
    Error owned(error);
    // A bus that does not answer cannot tell whether the desktop is there.
    if (!reply && owned && g_error_matches(owned.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        return Outcome::refused(
            QStringLiteral("the session bus did not answer within %1 ms").arg(timeoutMs));
    if (!reply)
        return Outcome::absent(QStringLiteral("the session bus did not answer: ")
                               + QString::fromUtf8(owned ? owned->message : "no reply"));
    gboolean has = FALSE;
    g_variant_get(reply.get(), "(b)", &has);
    if (!has)
        return Outcome::absent(QString::fromLatin1(name)
                               + QStringLiteral(" is not on the session bus"));
    return Outcome::done();
}

Outcome busNameOwned(const Environment &env, const char *name, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const BusConnection bus = openSessionBus(env, timeoutMs);
    if (!bus)
        return bus.problem;
    return busNameOwned(bus.get(), name, msLeft(deadline));
}

} // namespace zentora::wallpaper
