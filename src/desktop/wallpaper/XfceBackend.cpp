#include "desktop/wallpaper/XfceBackend.h"

#include "desktop/wallpaper/DesktopPicture.h"
#include "desktop/wallpaper/Presence.h"
#include "desktop/wallpaper/SessionBus.h"
#include "desktop/wallpaper/XScreen.h"

#include <QRegularExpression>

#include <optional>

namespace zentora::wallpaper {

QStringList xfconfBackdropFolders(const QStringList &existingProperties,
                                  const QStringList &outputNames, bool singleWorkspace,
                                  int singleWorkspaceNumber)
{
    static const QRegularExpression lastImage(
        QStringLiteral("^(/backdrop/screen\\d+/monitor[^/]+/workspace(\\d+)/)last-image$"));
    QStringList folders;
    for (const QString &property : existingProperties) {
        const QRegularExpressionMatch m = lastImage.match(property);
        if (!m.hasMatch())
            continue;
        if (singleWorkspace && m.captured(2).toInt() != singleWorkspaceNumber)
            continue;
        folders << m.captured(1);
    }
    if (folders.isEmpty()) {
        const int workspace = singleWorkspace ? singleWorkspaceNumber : 0;
        QStringList monitors = outputNames;
        if (monitors.isEmpty())
            monitors << QStringLiteral("0"); // what xfdesktop before 4.11 called its monitor
        for (QString name : std::as_const(monitors)) {
            name.remove(QLatin1Char(' '));
            folders << QStringLiteral("/backdrop/screen0/monitor") + name
                    + QStringLiteral("/workspace") + QString::number(workspace) + QLatin1Char('/');
        }
    }
    folders.removeDuplicates();
    folders.sort();
    return folders;
}

namespace {

const char kChannel[] = "xfce4-desktop";

QString errorText(const Error &error)
{
    return QString::fromUtf8(error ? error->message : "no reply");
}

// Empty when xfconf took it; else xfconf's or the bus's words.
QString setProperty(GDBusConnection *bus, const QString &property, GVariant *value, int timeoutMs)
{
    GError *error = nullptr;
    Variant reply(g_dbus_connection_call_sync(
        bus, "org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", "SetProperty",
        g_variant_new("(ssv)", kChannel, property.toUtf8().constData(), value), nullptr,
        G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error));
    Error owned(error);
    return reply ? QString() : property + QStringLiteral(": ") + errorText(owned);
}

Variant getProperty(GDBusConnection *bus, const QString &property, int timeoutMs)
{
    Variant reply(g_dbus_connection_call_sync(
        bus, "org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", "GetProperty",
        g_variant_new("(ss)", kChannel, property.toUtf8().constData()), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, nullptr));
    if (!reply)
        return nullptr;
    GVariant *value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    return Variant(value);
}

GVariant *rgba(quint32 rgb)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("av"));
    const double parts[]
        = {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1.0};
    for (const double part : parts)
        g_variant_builder_add(&builder, "v", g_variant_new_double(part));
    return g_variant_builder_end(&builder);
}

// What the channel holds under /backdrop, as far as it matters here.
struct Backdrops {
    QStringList properties;
    bool singleWorkspace = false;
    int singleWorkspaceNumber = 0;
};

void readBackdrops(GVariant *all, Backdrops &out)
{
    GVariantIter *iter = nullptr;
    g_variant_get(all, "(a{sv})", &iter);
    const gchar *name = nullptr;
    GVariant *value = nullptr;
    while (g_variant_iter_loop(iter, "{&sv}", &name, &value)) {
        const QString property = QString::fromUtf8(name);
        out.properties << property;
        if (property == QLatin1String("/backdrop/single-workspace-mode")
            && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
            out.singleWorkspace = g_variant_get_boolean(value);
        else if (property == QLatin1String("/backdrop/single-workspace-number")
                 && g_variant_is_of_type(value, G_VARIANT_TYPE_INT32))
            out.singleWorkspaceNumber = g_variant_get_int32(value);
    }
    g_variant_iter_free(iter);
}

// Empty when the channel was read (or does not exist yet); else why xfconf
// cannot be reached.
QString fetchBackdrops(GDBusConnection *bus, int timeoutMs, Backdrops &out)
{
    GError *error = nullptr;
    Variant all(g_dbus_connection_call_sync(
        bus, "org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", "GetAllProperties",
        g_variant_new("(ss)", kChannel, "/backdrop"), G_VARIANT_TYPE("(a{sv})"),
        G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error));
    Error owned(error);
    if (all) {
        readBackdrops(all.get(), out);
        return QString();
    }
    // A channel or folder that does not exist yet is xfconf's own error;
    // anything else means xfconf cannot be reached.
    gchar *remote = owned ? g_dbus_error_get_remote_error(owned.get()) : nullptr;
    const bool fromXfconf = remote && g_str_has_prefix(remote, "org.xfce.Xfconf.Error");
    g_free(remote);
    return fromXfconf ? QString() : QStringLiteral("xfconf did not answer: ") + errorText(owned);
}

int imageStyle(Placement placement)
{
    switch (placement) {
    case Placement::Centred:
        return 1;
    case Placement::Tiled:
        return 2;
    case Placement::None:
        break;
    }
    return 0;
}

// Writes one backdrop folder's properties, `file` as its picture; empty when
// xfconf took them all.
QString writeFolder(GDBusConnection *bus, const QString &folder, const Request &request,
                    const QString &file, const QDeadlineTimer &deadline)
{
    QStringList problems;
    const auto set = [&](const char *name, GVariant *value) {
        problems << setProperty(bus, folder + QLatin1String(name), value, msLeft(deadline));
    };
    // xfdesktop loads the picture again for every property that changes,
    // and two loads at once can crash it (xfdesktop 4.18). With no picture
    // shown nothing is loaded: the picture's properties change under style
    // "none", and the one load comes with the last write.
    set("image-style", g_variant_new_int32(0));
    if (request.placement != Placement::Tiled) {
        set("color-style", g_variant_new_int32(0));
        set("rgba1", rgba(kBackgroundColour));
    }
    if (request.placement != Placement::None) {
        set("last-image", g_variant_new_string(file.toUtf8().constData()));
        set("image-style", g_variant_new_int32(imageStyle(request.placement)));
    }
    problems.removeAll(QString());
    return problems.isEmpty()
        ? QString()
        : QStringLiteral("xfconf refused ") + problems.join(QStringLiteral("; "));
}

// Reads back what xfdesktop will read; empty when it is what was written.
QString readBackFolder(GDBusConnection *bus, const QString &folder, const Request &request,
                       const QString &file, const QDeadlineTimer &deadline)
{
    const int style = imageStyle(request.placement);
    const Variant style32
        = getProperty(bus, folder + QLatin1String("image-style"), msLeft(deadline));
    if (!style32 || !g_variant_is_of_type(style32.get(), G_VARIANT_TYPE_INT32)
        || g_variant_get_int32(style32.get()) != style)
        return folder + QStringLiteral("image-style does not read back as %1").arg(style);
    if (request.placement == Placement::None)
        return QString();
    const Variant image = getProperty(bus, folder + QLatin1String("last-image"), msLeft(deadline));
    if (!image || !g_variant_is_of_type(image.get(), G_VARIANT_TYPE_STRING)
        || file.toUtf8() != g_variant_get_string(image.get(), nullptr))
        return folder + QStringLiteral("last-image does not read back as ") + file;
    return QString();
}

} // namespace

Outcome XfceBackend::probe()
{
    return busNameOwned(m_env, "org.xfce.xfdesktop", msLeft());
}

Outcome XfceBackend::apply(const Request &request)
{
    const BusConnection bus = openSessionBus(m_env, msLeft());
    if (!bus)
        return bus.problem;
    Backdrops backdrops;
    if (const QString problem = fetchBackdrops(bus.get(), msLeft(), backdrops); !problem.isEmpty())
        return Outcome::refused(problem);
    // xfdesktop is handed this program's own decoding of the picture.
    std::optional<DesktopPicture> picture;
    QString file;
    if (request.placement != Placement::None) {
        picture = desktopPicture(m_env, request, QStringLiteral("xfce-"), false, deadline());
        if (!picture->ok())
            return Outcome::refused(picture->reason());
        file = picture->file.path;
    }
    // The outputs name the backdrops of a fresh install; a server that is
    // there and does not answer cannot tell them.
    const XScreen x = askXScreen(m_env.display, deadline());
    if (x.timedOut)
        return Outcome::refused(x.failure);
    const QStringList folders
        = xfconfBackdropFolders(backdrops.properties, x.outputs, backdrops.singleWorkspace,
                                backdrops.singleWorkspaceNumber);
    for (const QString &folder : folders) {
        QString problem = writeFolder(bus.get(), folder, request, file, deadline());
        if (problem.isEmpty())
            problem = readBackFolder(bus.get(), folder, request, file, deadline());
        if (!problem.isEmpty())
            return Outcome::refused(problem);
    }
    if (picture)
        picture->removeOlder();
    return Outcome::done();
}

} // namespace zentora::wallpaper
