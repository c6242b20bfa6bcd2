#pragma once

#include "desktop/wallpaper/Picture.h"

namespace zentora::wallpaper {

// PNG, JPEG (turned as its EXIF orientation says), WebP, GIF (its first
// frame) and TIFF through Qt Gui's image reader and its plugins. Needs no
// QGuiApplication. Refuses, before decoding, a picture of more pixels than
// kMaxPictureBytes holds.
DecodedPixels readOtherFormatWithQt(const QByteArray &bytes, const QByteArray &format,
                                    quint32 background);

} // namespace zentora::wallpaper
