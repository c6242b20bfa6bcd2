// The pictures' module: Qt Gui's image reader for PNG, JPEG, WebP, GIF and
// TIFF, loaded by the command line only when a file is one of them, so that
// setting a BMP loads no Qt Gui.
#include "desktop/wallpaper/QtPictureReader.h"

#include "ModuleBuild.h"

ZENTORA_MODULE_BUILD_EXPORT

extern "C" __attribute__((visibility("default"))) void
zentoraReadPicture(const QByteArray &bytes, const QByteArray &format, quint32 background,
                   zentora::wallpaper::DecodedPixels *out)
{
    *out = zentora::wallpaper::readOtherFormatWithQt(bytes, format, background);
}
