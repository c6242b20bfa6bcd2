#include "desktop/wallpaper/GioSettingsBackend.h"

#include "desktop/wallpaper/DconfWriter.h"
#include "desktop/wallpaper/DesktopPicture.h"
#include "desktop/wallpaper/GioInclude.h"
#include "desktop/wallpaper/Presence.h"
#include "desktop/wallpaper/SessionBus.h"

#include <QUrl>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace zentora::wallpaper {

QString fileUri(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

namespace {

struct SchemaUnref {
    void operator()(GSettingsSchema *s) const { g_settings_schema_unref(s); }
};
struct SchemaKeyUnref {
    void operator()(GSettingsSchemaKey *k) const { g_settings_schema_key_unref(k); }
};
struct ObjectUnref {
    void operator()(gpointer o) const { g_object_unref(o); }
};
using SchemaPtr = std::unique_ptr<GSettingsSchema, SchemaUnref>;

struct Schema {
    const char *id;
    const char *uriKey; // picture-uri or picture-filename
    bool wantsUri;
    bool hasDarkUri; // GNOME 42 and later show picture-uri-dark in dark mode
};

Schema schemaFor(GioSettingsBackend::Flavour flavour)
{
    switch (flavour) {
    case GioSettingsBackend::Flavour::Gnome:
        return {"org.gnome.desktop.background", "picture-uri", true, true};
    case GioSettingsBackend::Flavour::Cinnamon:
        return {"org.cinnamon.desktop.background", "picture-uri", true, false};
    case GioSettingsBackend::Flavour::Mate:
        return {"org.mate.background", "picture-filename", false, false};
    }
    return {};
}

// A string value to write; `optional` keys are skipped when the schema lacks
// them, any other missing or unfitting key makes the whole change fail.
struct Write {
    QByteArray key;
    QByteArray value;
    bool optional = false;
};

bool fits(GSettingsSchema *schema, const Write &w)
{
    if (!g_settings_schema_has_key(schema, w.key.constData()))
        return false;
    std::unique_ptr<GSettingsSchemaKey, SchemaKeyUnref> key(
        g_settings_schema_get_key(schema, w.key.constData()));
    GVariant *value = g_variant_ref_sink(g_variant_new_string(w.value.constData()));
    const bool ok = g_variant_type_equal(g_settings_schema_key_get_value_type(key.get()),
                                         G_VARIANT_TYPE_STRING)
        && g_settings_schema_key_range_check(key.get(), value);
    g_variant_unref(value);
    return ok;
}

// Whether the store holds `w` already.
bool holds(GSettings *settings, const Write &w)
{
    gchar *stored = g_settings_get_string(settings, w.key.constData());
    const bool same = std::strcmp(stored, w.value.constData()) == 0;
    g_free(stored);
    return same;
}

// Empty when the store holds every key as written; else which does not.
QString readBack(GSettingsSchema *schema, const std::vector<Write> &writes)
{
    // A fresh object reads what the store holds, not what one was told.
    std::unique_ptr<GSettings, ObjectUnref> back(g_settings_new_full(schema, nullptr, nullptr));
    for (const Write &w : writes) {
        gchar *stored = g_settings_get_string(back.get(), w.key.constData());
        const bool same = std::strcmp(stored, w.value.constData()) == 0;
        const QString storedText = QString::fromUtf8(stored);
        g_free(stored);
        if (!same)
            return QStringLiteral(
                       "%1 reads back as \"%2\", not \"%3\" (the settings store did not keep it)")
                .arg(QString::fromUtf8(w.key), storedText, QString::fromUtf8(w.value));
    }
    return QString();
}

// Writes the keys as one change, waits for the store to have them, and reads
// them back. Empty when every key reads back as written; else why not. When
// the store already holds the first key's value, `again` is written instead:
// the same picture under another name, for the desktop to redraw.
QString writeAndReadBack(GSettingsSchema *schema, std::vector<Write> writes,
                         const std::vector<Write> &again)
{
    std::unique_ptr<GSettings, ObjectUnref> settings(g_settings_new_full(schema, nullptr, nullptr));
    if (!again.empty() && !writes.empty() && holds(settings.get(), writes.front()))
        writes = again;
    // One change for the desktop to react to, not one per key.
    g_settings_delay(settings.get());
    for (const Write &w : writes) {
        if (!g_settings_set_string(settings.get(), w.key.constData(), w.value.constData())) {
            g_settings_revert(settings.get());
            return QStringLiteral("GSettings did not accept ") + QString::fromUtf8(w.key);
        }
    }
    g_settings_apply(settings.get());
    g_settings_sync();
    return readBack(schema, writes);
}

// Through dconf's own writer on a connection of this program, so that a
// change dconf did not confirm in time is taken back (see DconfWriter.h).
// Only after the writer answered is anything read or sent. Empty when every
// key reads back as written; else why not.
QString changeThroughDconf(GSettingsSchema *schema, std::vector<Write> writes,
                           const std::vector<Write> &again, const Environment &env,
                           const QDeadlineTimer &deadline)
{
    const BusConnection bus = openSessionBus(env, msLeft(deadline));
    if (!bus)
        return bus.problem.reason;
    const DconfWriter writer(bus.get());
    if (const QString problem = writer.ping(msLeft(deadline)); !problem.isEmpty())
        return problem;
    std::unique_ptr<GSettings, ObjectUnref> settings(g_settings_new_full(schema, nullptr, nullptr));
    if (!again.empty() && !writes.empty() && holds(settings.get(), writes.front()))
        writes = again;
    const QByteArray folder = g_settings_schema_get_path(schema);
    std::vector<DconfValue> values;
    std::vector<DconfValue> before;
    for (const Write &w : writes) {
        values.push_back({folder + w.key,
                          Variant(g_variant_ref_sink(g_variant_new_string(w.value.constData())))});
        // None where only the default showed: put back as unset.
        before.push_back({folder + w.key,
                          Variant(g_settings_get_user_value(settings.get(), w.key.constData()))});
    }
    if (const QString problem = writer.change(values, before, msLeft(deadline)); !problem.isEmpty())
        return problem;
    return readBack(schema, writes);
}

} // namespace

Outcome GioSettingsBackend::probe()
{
    // Caja draws MATE's desktop, and is seen without the bus.
    if (m_flavour == Flavour::Mate) {
        const Outcome caja
            = desktopWindowOn(m_env.display, QStringLiteral("desktop_window"), deadline());
        if (caja.kind != Outcome::Kind::Absent)
            return caja;
    }
    const BusConnection bus = openSessionBus(m_env, msLeft());
    if (!bus)
        return bus.problem;
    switch (m_flavour) {
    case Flavour::Gnome: {
        // GNOME Shell, and the shells that read GNOME's keys.
        for (const char *name : {"org.gnome.Shell", "org.gnome.Flashback", "com.canonical.Unity",
                                 "org.budgie_desktop.BudgieWM", "org.pantheon.gala"}) {
            const Outcome owned = busNameOwned(bus.get(), name, msLeft());
            if (owned.kind != Outcome::Kind::Absent)
                return owned;
        }
        return Outcome::absent(QStringLiteral("no GNOME shell is on the session bus"));
    }
    case Flavour::Cinnamon:
        return busNameOwned(bus.get(), "org.Cinnamon", msLeft());
    case Flavour::Mate: {
        // Without caja's desktop, the settings daemon paints the root window.
        const Outcome daemon = busNameOwned(bus.get(), "org.mate.SettingsDaemon", msLeft());
        if (daemon.kind != Outcome::Kind::Absent)
            return daemon;
        return Outcome::absent(
            QStringLiteral("neither caja's desktop nor mate-settings-daemon is running"));
    }
    }
    return Outcome::absent(QString());
}

namespace {

// The schema, looked up before any key is touched (GSettings aborts the
// process on an unknown schema or key), over a store that keeps what is
// written; else why the desktop cannot be told here.
struct UsableSchema {
    SchemaPtr schema;
    QString absent;
    bool dconf = false; // the store is dconf's
};

UsableSchema usableSchema(const Schema &s)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return {nullptr, QStringLiteral("no GSettings schemas are installed")};
    SchemaPtr schema(g_settings_schema_source_lookup(source, s.id, TRUE));
    if (!schema)
        return {nullptr, QStringLiteral("the schema %1 is not installed").arg(QLatin1String(s.id))};
    // Without dconf, GLib falls back to settings kept in memory: the write
    // would "succeed" and the desktop never see it.
    std::unique_ptr<::GSettingsBackend, ObjectUnref> store(g_settings_backend_get_default());
    const char *kind = G_OBJECT_TYPE_NAME(store.get());
    if (std::strcmp(kind, "GMemorySettingsBackend") == 0
        || std::strcmp(kind, "GNullSettingsBackend") == 0)
        return {nullptr,
                QStringLiteral("GSettings has no store here (%1)").arg(QLatin1String(kind))};
    return {std::move(schema), QString(), std::strcmp(kind, "DConfSettingsBackend") == 0};
}

QString picturePrefix(GioSettingsBackend::Flavour flavour)
{
    switch (flavour) {
    case GioSettingsBackend::Flavour::Gnome:
        return QStringLiteral("gnome-");
    case GioSettingsBackend::Flavour::Cinnamon:
        return QStringLiteral("cinnamon-");
    case GioSettingsBackend::Flavour::Mate:
        break;
    }
    return QStringLiteral("mate-");
}

// The picture as the schema's key names it, under both of its file names.
struct PictureNames {
    QByteArray picture;
    QByteArray again;
    bool screenSized = false;
};

// The keys a placement writes.
std::vector<Write> placementWrites(const Schema &s, GioSettingsBackend::Flavour flavour,
                                   Placement placement, const PictureNames &names)
{
    std::vector<Write> writes;
    switch (placement) {
    case Placement::Centred:
    case Placement::Tiled:
        writes.push_back({s.uriKey, names.picture});
        if (s.hasDarkUri)
            writes.push_back({"picture-uri-dark", names.picture, true});
        // GNOME shows our screen-sized drawing 1:1, spanned over the whole
        // screen as the root window is.
        writes.push_back({"picture-options",
                          names.screenSized                     ? "spanned"
                              : placement == Placement::Centred ? "centered"
                                                                : "wallpaper"});
        break;
    case Placement::None:
        if (flavour == GioSettingsBackend::Flavour::Mate)
            writes.push_back({s.uriKey, QByteArray()}); // MATE has no "none" option
        else
            writes.push_back({"picture-options", "none"});
        break;
    }
    if (placement != Placement::Tiled) {
        writes.push_back({"primary-color", backgroundColourName().toLatin1()});
        writes.push_back({"color-shading-type", "solid"});
    }
    return writes;
}

// The writes the schema has fitting keys for; a refusal when a key that is
// not optional has none.
struct Fitting {
    std::vector<Write> writes;
    QString refusal;
};

Fitting fittingWrites(GSettingsSchema *schema, const Schema &s, const std::vector<Write> &writes)
{
    Fitting fitting;
    for (const Write &w : writes) {
        if (fits(schema, w))
            fitting.writes.push_back(w);
        else if (!w.optional)
            return {{},
                    QStringLiteral("the schema %1 has no fitting key %2")
                        .arg(QLatin1String(s.id), QString::fromUtf8(w.key))};
    }
    return fitting;
}

// The same writes with the picture under its other name; none when it has
// no other.
std::vector<Write> namedAgain(std::vector<Write> writes, const PictureNames &names)
{
    if (names.again.isEmpty())
        return {};
    for (Write &w : writes) {
        if (w.value == names.picture)
            w.value = names.again;
    }
    return writes;
}

// writeAndReadBack within `waitMs`, for a store other than dconf's (a key
// file), in case it waits on something that never answers: the write runs
// on a thread of its own and is given up after the time limit. A thread given up on is left to end by itself; it
// owns what it uses.
QString writeWithin(GSettingsSchema *schema, std::vector<Write> writes, std::vector<Write> again,
                    int waitMs)
{
    auto task = std::make_shared<std::packaged_task<QString()>>(
        [schema = SchemaPtr(g_settings_schema_ref(schema)), writes = std::move(writes),
         again = std::move(again)]() { return writeAndReadBack(schema.get(), writes, again); });
    std::future<QString> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready)
        return QStringLiteral("the settings store did not take the change within %1 ms")
            .arg(waitMs);
    return result.get();
}

} // namespace

Outcome GioSettingsBackend::apply(const Request &request)
{
    const Schema s = schemaFor(m_flavour);
    const UsableSchema usable = usableSchema(s);
    if (!usable.schema)
        return Outcome::absent(usable.absent);
    // Each is handed a file of the cache (see DesktopPicture.h): MATE as a
    // path, the others as a URI.
    PictureNames names;
    std::optional<DesktopPicture> file;
    if (request.placement != Placement::None) {
        file = desktopPicture(m_env, request, picturePrefix(m_flavour), m_flavour == Flavour::Gnome,
                              deadline());
        if (!file->ok())
            return Outcome::refused(file->reason());
        const auto named = [&](const QString &path) {
            return s.wantsUri ? fileUri(path).toUtf8() : path.toUtf8();
        };
        names = {named(file->file.path), named(file->again.path), file->screenSized};
    }
    const Fitting fitting = fittingWrites(usable.schema.get(), s,
                                          placementWrites(s, m_flavour, request.placement, names));
    if (!fitting.refusal.isEmpty())
        return Outcome::refused(fitting.refusal);
    const std::vector<Write> again = namedAgain(fitting.writes, names);
    const QString problem = usable.dconf
        ? changeThroughDconf(usable.schema.get(), fitting.writes, again, m_env, deadline())
        : writeWithin(usable.schema.get(), fitting.writes, again, msLeft());
    if (!problem.isEmpty())
        return Outcome::refused(problem);
    if (file)
        file->removeOlder();
    return Outcome::done();
}

} // namespace zentora::wallpaper
