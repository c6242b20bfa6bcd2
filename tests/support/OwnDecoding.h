#pragma once

// Pictures whose pixels the desktops' own readers make differently from this
// program's decoding (a 16-bit 5-6-5 BMP, whose channels the program scales
// to the full range; a PNG under a .bmp name), and the program's own pixels
// for them: what the preview shows, and so what every desktop must show.

#include "BmpWriter.h"

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/Picture.h"
#include "desktop/wallpaper/QtPictureReader.h"

#include <QImage>
#include <QString>

namespace test {

// Full channels (where a reader that only shifts falls 7 short) and middle
// ones, in quadrants of odd sizes.
inline QImage oddPictureSource()
{
    return bmpwriter::quadrants(37, 23, 0xffffffff, 0xffff8420, 0xff21ff84, 0xff8421ff);
}

// Writes the picture of `kind` ("565" or "png named bmp") at `path`.
inline bool writeOddPicture(const QString &kind, const QString &path)
{
    const QImage source = oddPictureSource();
    if (kind == QLatin1String("565"))
        return bmpwriter::write(path, bmpwriter::encode(source, 16, bmpwriter::Kind::Rgb565));
    return source.save(path, "PNG");
}

// The pixels this program decodes from `path`; null when it refuses it.
inline QImage ownDecoding(const QString &path)
{
    using namespace zentora::wallpaper;
    const LoadedPicture loaded = Picture::load(path, kBackgroundColour, &readOtherFormatWithQt);
    if (loaded.picture.isNull())
        return QImage();
    const Picture &p = loaded.picture;
    QImage image(p.width(), p.height(), QImage::Format_RGB32);
    for (int y = 0; y < p.height(); ++y)
        p.readRow(y, 0, p.width(), reinterpret_cast<quint32 *>(image.scanLine(y)));
    return image;
}

} // namespace test
