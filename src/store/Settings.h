#pragma once

#include "store/Profile.h"

#include <QList>

#include <QString>
#include <optional>

namespace zentora::store {

inline const QString kSystemSection = QStringLiteral("System");

// Colours are Windows colour values: red in the low byte, then green, then
// blue. A value with the top bit set names a system colour: 0x80000000 + index.
inline constexpr qint32 kSysColorWindow = qint32(0x80000005); // -2147483643
inline constexpr qint32 kSysColorWindowText = qint32(0x80000008); // -2147483640

// What the System section asks for, key by key, as LoadSettings reads it.
// An empty optional means "keep the list's design value"; the style flags are
// only ever switched on.
struct StoredSettings {
    int widthTwips = 6000;
    int heightTwips = 3000;
    bool optionSave = true; // mnuSaveLocate checked
    std::optional<QString> fontName;
    std::optional<int> fontSize; // points, > 0
    bool bold = false, italic = false, underline = false, strikethru = false;
    std::optional<qint32> foreColor;
    std::optional<qint32> backColor;
};

// What the System section's keys ask for, as read with the file. A width or
// height below 0 or beyond 20 times the screen's (given in twips), or an empty
// face name, falls back to the default.
StoredSettings readStoredSettings(const QList<ProfileValue> &system, int screenWidthTwips,
                                  int screenHeightTwips);

// The list's current properties, as the exit saves them.
struct ListSettings {
    int widthTwips = 6000;
    int heightTwips = 3000;
    QString fontName;
    double fontSize = 9;
    bool bold = false, italic = false, underline = false, strikethru = false;
    qint32 foreColor = kSysColorWindowText;
    qint32 backColor = kSysColorWindow;
};

// Width, Height, FontName, FontSize, FontBold, FontItalic, FontUnderline,
// FontStrikethru, ForeColor, BackColor, in that order, as they are written.
QList<ProfileValue> settingsValues(const ListSettings &list);

// The OptionSave key as its menu item writes it.
ProfileValue optionSaveValue(bool saveOnExit);

// "9.75", "12": a decimal number without trailing zeros.
QString formatDecimal(double value);

} // namespace zentora::store

namespace zentora::store {

// The numeric value at the start of a text, as a decimal number is read from
// text: blanks, an optional sign, digits with an optional fraction; reading
// stops at the first other character; no number gives 0.
double parseLeadingNumber(QStringView text);

} // namespace zentora::store
