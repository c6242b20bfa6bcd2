#pragma once

#include "desktop/wallpaper/Picture.h"

namespace zentora::wallpaper {

// What a Picture reads its rows from.
struct Picture::Source {
    // The whole file, as read.
    QByteArray bytes;
    // Direct BMP: the header of `bytes`.
    bool direct = false;
    BmpHeader header;
    // Any other kind: decoded, 0xFFRRGGBB, top row first.
    std::vector<quint32> pixels;
};

} // namespace zentora::wallpaper
