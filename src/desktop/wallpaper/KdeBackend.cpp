#include "desktop/wallpaper/KdeBackend.h"

#include "desktop/wallpaper/DesktopPicture.h"
#include "desktop/wallpaper/GioSettingsBackend.h"
#include "desktop/wallpaper/Presence.h"
#include "desktop/wallpaper/SessionBus.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace zentora::wallpaper {

QString javaScriptString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        switch (u) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (u < 0x20 || u >= 0x7f)
                out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString plasmaScript(Placement placement, const QString &fileUrl, const QString &colour)
{
    // Joined piece by piece: chained arg() calls would read a "%0A" in the
    // first value as a place marker for the next.
    QString body;
    if (placement == Placement::None) {
        body = QStringLiteral(
                   "    d.wallpaperPlugin = 'org.kde.color';\n"
                   "    d.currentConfigGroup = ['Wallpaper', 'org.kde.color', 'General'];\n"
                   "    d.writeConfig('Color', ")
            + javaScriptString(colour) + QStringLiteral(");\n");
    } else {
        // FillMode 6 pads the centred picture with Color; 3 tiles it.
        body = QStringLiteral(
                   "    d.wallpaperPlugin = 'org.kde.image';\n"
                   "    d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];\n"
                   "    d.writeConfig('Image', ")
            + javaScriptString(fileUrl) + QStringLiteral(");\n    d.writeConfig('FillMode', ")
            + (placement == Placement::Centred ? QLatin1Char('6') : QLatin1Char('3'))
            + QStringLiteral(");\n    d.writeConfig('Color', ") + javaScriptString(colour)
            + QStringLiteral(");\n");
    }
    return QStringLiteral("var all = desktops();\n"
                          "for (var i = 0; i < all.length; i++) {\n"
                          "    var d = all[i];\n")
        + body + QStringLiteral("}\n");
}

QString plasmaReadBackScript()
{
    // One line per desktop: Plasma's print() ends none, and with several
    // monitors (a desktop each) the lines would run into one.
    return QStringLiteral(
        "var all = desktops();\n"
        "for (var i = 0; i < all.length; i++) {\n"
        "    var d = all[i];\n"
        "    d.currentConfigGroup = ['Wallpaper', d.wallpaperPlugin, 'General'];\n"
        "    print(JSON.stringify([String(d.wallpaperPlugin), String(d.readConfig('Image')),\n"
        "                          String(d.readConfig('FillMode'))]) + '\\n');\n"
        "}\n");
}

QString plasmaReadBackProblem(const QString &printed, Placement placement, const QString &fileUrl)
{
    int desktops = 0;
    for (const QString &line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed().toUtf8());
        if (!doc.isArray())
            continue;
        const QJsonArray values = doc.array();
        ++desktops;
        const QString plugin = values.at(0).toString();
        if (placement == Placement::None) {
            if (plugin != QLatin1String("org.kde.color"))
                return QStringLiteral("a desktop shows the plugin ") + plugin
                    + QStringLiteral(", not org.kde.color");
            continue;
        }
        const QString fillMode
            = placement == Placement::Centred ? QStringLiteral("6") : QStringLiteral("3");
        if (plugin != QLatin1String("org.kde.image") || values.at(1).toString() != fileUrl
            || values.at(2).toString() != fillMode)
            return QStringLiteral("a desktop reads back as ") + line.trimmed();
    }
    return desktops > 0 ? QString() : QStringLiteral("Plasma named no desktop");
}

namespace {

// Empty when evaluateScript ran; else Plasma's or the bus's words. `printed`
// receives what the script printed.
struct ScriptReply {
    bool ok = false;
    QString text; // printed output, or the error
};

ScriptReply evaluate(GDBusConnection *bus, const QString &script, int timeoutMs)
{
    const QByteArray utf8 = script.toUtf8();
    GError *error = nullptr;
    // Not started on demand: without a running Plasma there is nothing to set.
    Variant reply(g_dbus_connection_call_sync(
        bus, "org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript",
        g_variant_new("(s)", utf8.constData()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs,
        nullptr, &error));
    Error owned(error);
    if (!reply)
        return {false, QString::fromUtf8(owned ? owned->message : "no reply")};
    QString printed;
    if (g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(s)"))) {
        const gchar *text = nullptr;
        g_variant_get(reply.get(), "(&s)", &text);
        printed = QString::fromUtf8(text);
    }
    return {true, printed};
}

} // namespace

Outcome KdeBackend::probe()
{
    return busNameOwned(m_env, "org.kde.plasmashell", msLeft());
}

Outcome KdeBackend::apply(const Request &request)
{
    const BusConnection bus = openSessionBus(m_env, msLeft());
    if (!bus)
        return bus.problem;
    QString url;
    // Plasma tiles from the middle of the screen: a tiled picture is drawn by
    // this program on one of the screen's size, which Plasma shows centred.
    Placement shown = request.placement;
    std::optional<DesktopPicture> file;
    if (request.placement != Placement::None) {
        file = desktopPicture(m_env, request, QStringLiteral("plasma-"),
                              request.placement == Placement::Tiled, deadline());
        if (!file->ok())
            return Outcome::refused(file->reason());
        url = fileUri(file->file.path);
        if (file->screenSized)
            shown = Placement::Centred;
    }
    // A Plasma that answers and refuses (widgets locked) is a failure of its
    // own: the root window it covers is not painted instead.
    const ScriptReply set
        = evaluate(bus.get(), plasmaScript(shown, url, backgroundColourName()), msLeft());
    if (!set.ok)
        return Outcome::refused(QStringLiteral("Plasma refused the wallpaper: ") + set.text);
    const ScriptReply back = evaluate(bus.get(), plasmaReadBackScript(), msLeft());
    if (!back.ok)
        return Outcome::refused(QStringLiteral("Plasma did not read the wallpaper back: ")
                                + back.text);
    const QString problem = plasmaReadBackProblem(back.text, shown, url);
    if (!problem.isEmpty())
        return Outcome::refused(QStringLiteral("Plasma did not take the wallpaper: ") + problem);
    if (file)
        file->removeOlder();
    return Outcome::done();
}

} // namespace zentora::wallpaper
