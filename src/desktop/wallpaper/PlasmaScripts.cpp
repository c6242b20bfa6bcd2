/*
 * Builds the JavaScript that sets, reads back and lists Plasma's desktops, and parses what those
 * scripts print. Nothing here runs a script: each function maps its arguments to a string or a
 * value and keeps no state, so the caller carries the text out and the printed lines back. The
 * setter and the read-back check share the fill mode mapping, which keeps what is written and what
 * is expected in step. Both parsers take their lines through one JSON filter.
 */
#include "desktop/wallpaper/PlasmaScripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cmath>
#include <limits>
#include <optional>

namespace zentora::wallpaper {

namespace {

// The JSON arrays among printed lines.
std::vector<QJsonArray> printedArrays(const QString &printed)
{
    // Text that does not parse gives a null document, and a JSON object is no array, so stray
    // output between the wanted lines is dropped without an error.
    std::vector<QJsonArray> out;
    for (const QString &line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed().toUtf8());
        if (doc.isArray())
            out.push_back(doc.array());
    }
    return out;
}

// Plasma's FillMode: 6 pads the centred picture with Color, 3 tiles it.
QString fillMode(Placement placement)
{
    // Any placement but Centred counts as tiled. None does not get this far: both callers deal
    // with it first.
    return placement == Placement::Centred ? QStringLiteral("6") : QStringLiteral("3");
}

// The statements for one desktop `d`; `image` is a JavaScript expression.
QString desktopStatements(Placement placement, const QString &image, const QString &colour)
{
    // Joined piece by piece: chained arg() calls would read a "%0A" in a
    // value as a place marker for the next.
    if (placement == Placement::None)
        return QStringLiteral(
                   "    d.wallpaperPlugin = 'org.kde.color';\n"
                   "    d.currentConfigGroup = ['Wallpaper', 'org.kde.color', 'General'];\n"
                   "    d.writeConfig('Color', ")
            + javaScriptString(colour) + QStringLiteral(");\n");
    // The config group is chosen before the writes because writeConfig writes into the current
    // group. The image goes in as it is, so the caller passes either a finished literal or the
    // name of a script variable.
    return QStringLiteral("    d.wallpaperPlugin = 'org.kde.image';\n"
                          "    d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];\n"
                          "    d.writeConfig('Image', ")
        + image + QStringLiteral(");\n    d.writeConfig('FillMode', ") + fillMode(placement)
        + QStringLiteral(");\n    d.writeConfig('Color', ") + javaScriptString(colour)
        + QStringLiteral(");\n");
}

} // namespace

QString javaScriptString(const QString &text)
{
    QString out;
    // Room for the text and its two quotes; escapes make the string grow past this.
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

QString plasmaScript(const PlasmaWallpaper &wallpaper, const QString &colour)
{
    // With placement None there is no picture to tell apart, so the map is ignored and every
    // desktop gets the plain colour.
    const bool each = !wallpaper.byDesktop.empty() && wallpaper.placement != Placement::None;
    QString script;
    if (each) {
        QStringList images;
        for (const auto &[id, url] : wallpaper.byDesktop)
            images << QLatin1Char('"') + QString::number(id) + QStringLiteral("\": ")
                    + javaScriptString(url);
        script = QStringLiteral("var images = {") + images.join(QStringLiteral(", "))
            + QStringLiteral("};\n");
    }
    script += QStringLiteral("var all = desktops();\n"
                             "for (var i = 0; i < all.length; i++) {\n"
                             "    var d = all[i];\n");
    // String(d.id) matches the quoted keys of the table. The skip has to come before the
    // statements that write, or a desktop without an entry would have its plugin changed.
    if (each)
        script += QStringLiteral("    var image = images[String(d.id)];\n"
                                 "    if (image === undefined)\n"
                                 "        continue;\n");
    // In the per-desktop case the bare word image names the variable set in the loop; otherwise
    // the URL itself is quoted here. The last piece closes the for loop opened above.
    return script
        + desktopStatements(wallpaper.placement,
                            each ? QStringLiteral("image") : javaScriptString(wallpaper.url),
                            colour)
        + QStringLiteral("}\n");
}

QString plasmaReadBackScript()
{
    // Reads the group of whichever plugin the desktop has now. String() matters to the check,
    // which uses toString(): a FillMode printed as a number would come out there as an empty
    // string.
    return QStringLiteral(
        "var all = desktops();\n"
        "for (var i = 0; i < all.length; i++) {\n"
        "    var d = all[i];\n"
        "    d.currentConfigGroup = ['Wallpaper', d.wallpaperPlugin, 'General'];\n"
        "    print(JSON.stringify([d.id, String(d.wallpaperPlugin), "
        "String(d.readConfig('Image')),\n"
        "                          String(d.readConfig('FillMode'))]) + '\\n');\n"
        "}\n");
}

QString plasmaReadBackProblem(const QString &printed, const PlasmaWallpaper &wallpaper)
{
    // Stops at the first desktop that differs, so the text returned describes that one only.
    const std::vector<QJsonArray> desktops = printedArrays(printed);
    for (const QJsonArray &values : desktops) {
        // Reading past the end of a QJsonArray gives an undefined value, and its toString() is
        // empty, so a line that is too short counts as a mismatch.
        const QString plugin = values.at(1).toString();
        if (wallpaper.placement == Placement::None) {
            if (plugin != QLatin1String("org.kde.color"))
                return QStringLiteral("a desktop shows the plugin ") + plugin
                    + QStringLiteral(", not org.kde.color");
            continue;
        }
        QString url = wallpaper.url;
        if (!wallpaper.byDesktop.empty()) {
            // A desktop that came after the picture was drawn for each has none.
            const auto own = wallpaper.byDesktop.find(values.at(0).toInt(-1));
            // An id that is no number is looked up as -1. Where the map has no entry, the URL
            // becomes empty and the next test reports the desktop.
            url = own == wallpaper.byDesktop.end() ? QString() : own->second;
        }
        // The test for an empty URL is needed on its own: a desktop whose Image is empty too would
        // otherwise compare equal and pass.
        if (plugin != QLatin1String("org.kde.image") || url.isEmpty()
            || values.at(2).toString() != url
            || values.at(3).toString() != fillMode(wallpaper.placement))
            return QStringLiteral("a desktop reads back as ")
                + QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
    }
    // No parsed line at all is a problem as well, so an empty result means that at least one
    // desktop was checked.
    return desktops.empty() ? QStringLiteral("Plasma named no desktop") : QString();
}

QString plasmaDesktopsScript()
{
    // A desktop of no monitor now is given the first monitor's area by
    // Plasma, which is as good a guess as any for where it shows next.
    return QStringLiteral(
        "var all = desktops();\n"
        "for (var i = 0; i < all.length; i++) {\n"
        "    var g = screenGeometry(all[i].screen);\n"
        "    print(JSON.stringify([all[i].id, g.x, g.y, g.width, g.height]) + '\\n');\n"
        "}\n");
}

std::vector<PlasmaDesktop> plasmaDesktops(const QString &printed)
{
    // X's coordinates are 16-bit: anything else is not a monitor, and a huge
    // one would cost the memory of its picture.
    const auto integer = [](const QJsonValue &v, double low, double high) {
        // A value that is not a number becomes -1e18, below every range used here. The range is
        // tested before the cast to int, which would be undefined for a double out of range.
        // 1919.5 is refused because its floor is 1919.
        const double d = v.toDouble(-1e18);
        return d >= low && d <= high && d == std::floor(d) ? std::optional<int>(int(d))
                                                           : std::optional<int>();
    };
    const auto coordinate = [&](const QJsonValue &v, int low) { return integer(v, low, 32767); };
    std::vector<PlasmaDesktop> out;
    for (const QJsonArray &values : printedArrays(printed)) {
        const auto id = integer(values.at(0), 0, std::numeric_limits<int>::max());
        const auto x = coordinate(values.at(1), -32768);
        const auto y = coordinate(values.at(2), -32768);
        const auto width = coordinate(values.at(3), 1);
        const auto height = coordinate(values.at(4), 1);
        // Exactly five values are asked for, so a longer array is refused too. [1,0,0,1920,1080]
        // gives desktop 1 with the area 0,0 1920x1080, while a width of 0 drops the line.
        if (values.size() == 5 && id && x && y && width && height)
            out.push_back({*id, {*x, *y, *width, *height}});
    }
    return out;
}

} // namespace zentora::wallpaper
