#include "desktop/wallpaper/DconfWriter.h"

namespace zentora::wallpaper {

namespace {

// The user's database, which the default profile writes to.
constexpr const char *kService = "ca.desrt.dconf";
constexpr const char *kWriter = "/ca/desrt/dconf/Writer/user";

// A change as dconf's writer takes it: the serialised a{smv} of full paths
// and values (nothing: reset), as one byte string.
GVariant *changeArguments(const std::vector<DconfValue> &values)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{smv}"));
    for (const DconfValue &v : values)
        g_variant_builder_add(&builder, "{smv}", v.path.constData(), v.value.get());
    GVariant *changes = g_variant_ref_sink(g_variant_builder_end(&builder));
    GVariant *bytes = g_variant_new_from_data(
        G_VARIANT_TYPE_BYTESTRING, g_variant_get_data(changes), g_variant_get_size(changes), TRUE,
        reinterpret_cast<GDestroyNotify>(g_variant_unref), changes);
    return g_variant_new_tuple(&bytes, 1);
}

QString whatWentWrong(const Error &error, int timeoutMs)
{
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        return QStringLiteral("dconf (%1, over the session bus) did not answer within %2 ms")
            .arg(QLatin1String(kService))
            .arg(timeoutMs);
    return QString::fromUtf8(error->message);
}

} // namespace

QString DconfWriter::ping(int timeoutMs) const
{
    GError *error = nullptr;
    // Started by the bus if it is not running, as a write would start it.
    Variant reply(g_dbus_connection_call_sync(m_bus, kService, kWriter, "org.freedesktop.DBus.Peer",
                                              "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                              timeoutMs, nullptr, &error));
    const Error owned(error);
    if (reply)
        return QString();
    if (g_error_matches(owned.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        return whatWentWrong(owned, timeoutMs) + QStringLiteral("; nothing was written");
    return QStringLiteral("dconf cannot be reached on the session bus (%1); nothing was written")
        .arg(whatWentWrong(owned, timeoutMs));
}

QString DconfWriter::change(const std::vector<DconfValue> &values,
                            const std::vector<DconfValue> &before, int timeoutMs) const
{
    GError *error = nullptr;
    Variant reply(g_dbus_connection_call_sync(
        m_bus, kService, kWriter, "ca.desrt.dconf.Writer", "Change", changeArguments(values),
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error));
    const Error owned(error);
    if (reply)
        return QString();
    if (!g_error_matches(owned.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        return QStringLiteral("dconf did not keep it: ") + whatWentWrong(owned, timeoutMs);
    // Behind the change, on the same connection: no reply is waited for.
    g_dbus_connection_call(m_bus, kService, kWriter, "ca.desrt.dconf.Writer", "Change",
                           changeArguments(before), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           nullptr, nullptr);
    // Into the socket before the program may end: a few hundred bytes, which
    // a stopped peer's socket still takes.
    g_dbus_connection_flush_sync(m_bus, nullptr, nullptr);
    return whatWentWrong(owned, timeoutMs)
        + QStringLiteral("; the change is taken back should it go on");
}

} // namespace zentora::wallpaper
