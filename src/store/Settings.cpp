#include "store/Settings.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace zentora::store {

namespace {

constexpr int kBuffer = 254;

using SystemKeys = QList<ProfileValue>;

QString readText(const QString &key, const QString &defaultValue, const SystemKeys &keys)
{
    const std::optional<QString> found = findProfileValue(keys, key);
    return withoutTrailingSpaces((found ? *found : defaultValue).left(kBuffer - 1));
}

int readInt(const QString &key, int defaultValue, const SystemKeys &keys)
{
    const std::optional<QString> found = findProfileValue(keys, key);
    return found ? parseProfileInt(*found) : defaultValue;
}

int Dimension(int value, int defaultValue, int screenTwips)
{
    // A hand-edited file may ask for a list no screen can show.
    const qint64 limit = qint64(screenTwips) * 20;
    if (value < 0 || (screenTwips > 0 && value > limit))
        return defaultValue;
    return value;
}

bool isColourValue(qint64 v)
{
    // RGB values, and the system colours 0x80000000 + index (index 0 to 24).
    return (v >= 0 && v <= 0xFFFFFF)
        || (v >= qint64(qint32(0x80000000)) && v <= qint64(qint32(0x80000018)));
}

std::optional<qint32> readColour(const QString &key, const SystemKeys &text)
{
    const QString value = readText(key, QStringLiteral("x"), text).toLower();
    if (value == u"x")
        return std::nullopt;
    const double number = parseLeadingNumber(value);
    // Rounds half to even, as the conversion to a 32-bit integer always did.
    const double rounded = std::nearbyint(number);
    if (!(rounded >= double(std::numeric_limits<qint32>::min())
          && rounded <= double(std::numeric_limits<qint32>::max())))
        return std::nullopt;
    const qint64 v = qint64(rounded);
    if (!isColourValue(v))
        return std::nullopt;
    return qint32(v);
}

} // namespace

double parseLeadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    bool ok = false;
    const double v = QLocale::c().toDouble(text.sliced(start, i - start), &ok);
    return ok ? v : 0;
}

StoredSettings readStoredSettings(const QList<ProfileValue> &text, int screenWidthTwips,
                                  int screenHeightTwips)
{
    StoredSettings s;
    s.widthTwips = Dimension(readInt(QStringLiteral("Width"), 6000, text), 6000, screenWidthTwips);
    s.heightTwips
        = Dimension(readInt(QStringLiteral("Height"), 3000, text), 3000, screenHeightTwips);
    s.optionSave
        = readText(QStringLiteral("OptionSave"), QStringLiteral("Yes"), text).toLower() != u"no";
    const QString face = readText(QStringLiteral("FontName"), QStringLiteral("x"), text);
    if (face != u"x" && !face.isEmpty())
        s.fontName = face;
    const int size = readInt(QStringLiteral("FontSize"), 0, text);
    if (size > 0)
        s.fontSize = size;
    s.bold = readInt(QStringLiteral("FontBold"), 0, text) != 0;
    s.italic = readInt(QStringLiteral("FontItalic"), 0, text) != 0;
    s.underline = readInt(QStringLiteral("FontUnderline"), 0, text) != 0;
    s.strikethru = readInt(QStringLiteral("FontStrikethru"), 0, text) != 0;
    s.foreColor = readColour(QStringLiteral("ForeColor"), text);
    s.backColor = readColour(QStringLiteral("BackColor"), text);
    return s;
}

QString formatDecimal(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString text = QString::number(value, 'f', 6);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == u"-0")
        text = QStringLiteral("0");
    return text;
}

QList<ProfileValue> settingsValues(const ListSettings &list)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
    return {
        {QStringLiteral("Width"), QString::number(list.widthTwips)},
        {QStringLiteral("Height"), QString::number(list.heightTwips)},
        {QStringLiteral("FontName"), list.fontName},
        {QStringLiteral("FontSize"), formatDecimal(list.fontSize)},
        {QStringLiteral("FontBold"), flag(list.bold)},
        {QStringLiteral("FontItalic"), flag(list.italic)},
        {QStringLiteral("FontUnderline"), flag(list.underline)},
        {QStringLiteral("FontStrikethru"), flag(list.strikethru)},
        {QStringLiteral("ForeColor"), QString::number(list.foreColor)},
        {QStringLiteral("BackColor"), QString::number(list.backColor)},
    };
}

ProfileValue optionSaveValue(bool saveOnExit)
{
    return {QStringLiteral("OptionSave"),
            saveOnExit ? QStringLiteral("Yes") : QStringLiteral("No")};
}

} // namespace zentora::store
