#pragma once

#include "desktop/wallpaper/Picture.h"

#include <QByteArray>

namespace zentora::wallpaper {

// `picture` as an 8-bit RGB PNG file with no colour or gamma chunks, so that
// every desktop's reader shows exactly the pixels this program decoded; empty
// when zlib fails. Rows are compressed as they are read: no second copy of
// the picture is held.
QByteArray pngFile(const Picture &picture);

} // namespace zentora::wallpaper
