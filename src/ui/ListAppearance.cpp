#include "ui/ListAppearance.h"

#include "desktop/Colour.h"
#include "desktop/FontChoice.h"
#include "desktop/Prompts.h"
#include "layout/Twips.h"
#include "ui/TitleList.h"

#include <QGuiApplication>
#include <QLabel>

namespace zentora::ui {

namespace {

// The face name as the font record of the design holds it.
constexpr qsizetype kFaceNameLength = 32;

} // namespace

ListAppearance::ListAppearance(TitleListView *list, QLabel *popup)
    : m_list(list)
    , m_popup(popup)
{
    applyColours();
}

void ListAppearance::applyColours()
{
    QPalette p = m_list->palette();
    const QPalette base = QGuiApplication::palette();
    const QColor text = desktop::colourFromWin(m_text, base);
    const QColor background = desktop::colourFromWin(m_background, base);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, background);
    // The titles of missing files are drawn in the disabled text colour:
    // halfway between text and background, which reads as greyed over any
    // colours, dark ones too, and stays legible (a theme's own disabled text
    // is often too faint to read a title by).
    p.setColor(QPalette::Disabled, QPalette::Text,
               QColor((text.red() + background.red()) / 2, (text.green() + background.green()) / 2,
                      (text.blue() + background.blue()) / 2));
    m_list->setPalette(p);
}

void ListAppearance::apply(const store::StoredSettings &s)
{
    QFont listFont = m_list->font();
    QFont popupFont = m_popup->font();
    if (s.fontName) {
        listFont.setFamily(*s.fontName);
        popupFont.setFamily(*s.fontName);
    }
    if (s.fontSize) {
        listFont.setPointSize(*s.fontSize);
        popupFont.setPointSize(*s.fontSize);
    }
    // Stored styles only ever switch a style on.
    if (s.bold)
        listFont.setBold(true);
    if (s.italic)
        listFont.setItalic(true);
    if (s.underline)
        listFont.setUnderline(true);
    if (s.strikethru)
        listFont.setStrikeOut(true);
    m_list->setFont(listFont);
    m_popup->setFont(popupFont);

    if (s.foreColor)
        m_text = *s.foreColor;
    if (s.backColor)
        m_background = *s.backColor;
    applyColours();
}

store::ListSettings ListAppearance::settings() const
{
    store::ListSettings l;
    const QSize size = layout::clientSizeTwips(m_list);
    l.widthTwips = size.width();
    l.heightTwips = size.height();
    const QFont f = m_list->font();
    l.fontName = f.family();
    l.fontSize = f.pointSizeF() > 0 ? f.pointSizeF() : f.pointSize();
    l.bold = f.bold();
    l.italic = f.italic();
    l.underline = f.underline();
    l.strikethru = f.strikeOut();
    l.foreColor = m_text;
    l.backColor = m_background;
    return l;
}

bool ListAppearance::chooseFont(desktop::Prompts &prompts, QWidget *owner)
{
    desktop::FontChoice current = desktop::FontChoice::fromFont(m_list->font(), m_text);
    current.faceName.truncate(kFaceNameLength);
    const std::optional<desktop::FontChoice> chosen = prompts.chooseFont(owner, current);
    if (!chosen)
        return false;

    m_popup->setFont(chosen->faceAndSizeOn(m_popup->font()));
    m_list->setFont(chosen->appliedTo(m_list->font()));
    m_text = chosen->colour;
    applyColours();
    m_list->resize(m_list->width(), m_list->wholeLineHeight(m_list->height()));
    return true;
}

void ListAppearance::chooseBackground(desktop::Prompts &prompts, QWidget *owner)
{
    if (const std::optional<qint32> chosen = prompts.chooseColour(owner, m_background)) {
        m_background = *chosen;
        applyColours();
    }
}

} // namespace zentora::ui
