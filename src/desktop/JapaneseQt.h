#pragma once

class QTranslator;

namespace zentora::desktop {

// Qt's own texts (the labels, buttons and menus of its file, font and colour
// dialogs) and what it words by the locale (dates, sizes, the file types'
// names) in Japanese, whatever LANG says: the program speaks Japanese only.
// `qtTexts` must live as long as the application. False when Qt's Japanese
// translation is not installed; the locale is Japanese either way.
[[nodiscard]] bool useJapanese(QTranslator &qtTexts);

// The locale alone.
void useJapaneseLocale();

} // namespace zentora::desktop
