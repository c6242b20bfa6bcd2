#pragma once

#include "desktop/wallpaper/BmpHeader.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace zentora::wallpaper {

// Decodes every kind of BMP the header allows into 0xFFRRGGBB words, top row
// first. What the file does not give is black: pixels that run-length codes
// skip or never reach (a broken or short stream ends the picture there), and
// indexes past a short palette, as Windows paints them. Transparent pixels
// are laid on `background` (0xRRGGBB); alpha that is zero everywhere is taken
// for no alpha at all, as writers that leave the fourth byte empty mean it.
// A palette that is missing or that the file cannot hold gives nullopt.
std::optional<std::vector<quint32>> decodeBmp(const QByteArray &bytes, const BmpHeader &header,
                                              quint32 background);

} // namespace zentora::wallpaper
