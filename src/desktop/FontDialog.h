#pragma once

#include "desktop/FontChoice.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QFontDialog;

namespace zentora::desktop {

// Font dialog with effects: face, size, style, underline and strikeout from
// an embedded QFontDialog, plus the text colour, which QFontDialog lacks.
// Colours are Windows colour values; a system colour that comes in stays a
// system colour unless the user picks another.
class FontDialog final : public QDialog {
    Q_OBJECT
public:
    explicit FontDialog(const FontChoice &initial, QWidget *parent = nullptr);

    // The record as the dialog's widgets now describe it.
    [[nodiscard]] FontChoice choice() const;

    QFontDialog *fontChooser() const { return m_font; }
    QComboBox *colourCombo() const { return m_colour; }
    QDialogButtonBox *buttons() const { return m_buttons; }

    // Selects `value` in the colour list, adding it when it is not there.
    void selectColour(qint32 value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void nameStylesInJapanese();
    void listStylesOnce();
    void addColourItem(const QString &name, qint32 value, int at = -1);
    void colourActivated(int index);

    QFontDialog *m_font;
    QComboBox *m_colour;
    QDialogButtonBox *m_buttons;
    int m_lastColourIndex = 0;
};

// The sixteen classic colours with their Japanese names.
struct NamedColour {
    const char *name; // UTF-8
    qint32 value; // Windows colour value
};
[[nodiscard]] const QList<NamedColour> &classicColours();

} // namespace zentora::desktop
