#pragma once

#include <QString>

namespace zentora::desktop {

// A font style's name as the font dialog shows it: in Japanese, in the words
// Qt's Japanese translation gives the styles it names itself (標準, 太字,
// 斜体, 太字 斜体, 細字 …), so that a face's own "Regular", "Book" or
// "Bold Oblique" read like those. The width comes first, then the weight,
// then the slant. A name with any word outside these is kept as it is, as
// is one already in Japanese.
[[nodiscard]] QString japaneseStyleName(const QString &style);

} // namespace zentora::desktop
