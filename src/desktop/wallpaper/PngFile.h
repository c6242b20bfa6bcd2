#pragma once

#include "desktop/wallpaper/Picture.h"
#include "desktop/wallpaper/RootLayout.h"

#include <QByteArray>

#include <functional>

namespace zentora::wallpaper {

// `picture` as an 8-bit RGB PNG file with no colour or gamma chunks, so that
// every desktop's reader shows exactly the pixels this program decoded; empty
// when zlib fails. Rows are compressed as they are read: no second copy of
// the picture is held.
QByteArray pngFile(const Picture &picture);

// Row `y` (0 = top) of a picture being written, as 0xFFRRGGBB words.
using PixelRows = std::function<void(int y, quint32 *row)>;

// The same file for a picture of `width` x `height` whose rows `readRow`
// gives, one at a time and top row first; empty for an empty size.
QByteArray pngFile(int width, int height, const PixelRows &readRow);

// The part `area` of a screen that `picture` tiles 1:1 from the screen's
// top-left corner, as such a file: for a desktop that shows one picture per
// monitor and would start its own tiling at each monitor's corner (or
// middle).
QByteArray tiledPngFile(const Picture &picture, Rect area);

} // namespace zentora::wallpaper
