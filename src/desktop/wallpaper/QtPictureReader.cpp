#include "desktop/wallpaper/QtPictureReader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace zentora::wallpaper {

namespace {

DecodedPixels refused(LoadResult result, const QString &detail = QString())
{
    return {Verdict::of(result, detail), 0, 0, {}};
}

QString formatName(const QByteArray &format)
{
    return QString::fromLatin1(format.toUpper());
}

} // namespace

DecodedPixels readOtherFormatWithQt(const QByteArray &bytes, const QByteArray &format,
                                    quint32 background)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return refused(QImageReader::supportedImageFormats().contains(format)
                           ? LoadResult::Broken
                           : LoadResult::Unsupported,
                       formatName(format));
    const QSize size = reader.size();
    if (size.isValid() && !fitsInMemory(size.width(), size.height()))
        return refused(LoadResult::TooLarge,
                       QStringLiteral("%1×%2").arg(size.width()).arg(size.height()));
    // Qt's own limit (128 MB by default) would refuse what passed the check
    // above as if the file were broken.
    if (QImageReader::allocationLimit() < int(kMaxPictureBytes >> 20))
        QImageReader::setAllocationLimit(int(kMaxPictureBytes >> 20));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return refused(LoadResult::Broken, formatName(format));
    if (!fitsInMemory(image.width(), image.height()))
        return refused(LoadResult::TooLarge,
                       QStringLiteral("%1×%2").arg(image.width()).arg(image.height()));

    // Drawn straight into the words the picture keeps: transparent pixels
    // laid on the background, every format made 0xFFRRGGBB in one step.
    DecodedPixels out{Verdict::ok(), image.width(), image.height(), {}};
    out.pixels.assign(size_t(out.width) * size_t(out.height), 0xff000000u | background);
    QImage target(reinterpret_cast<uchar *>(out.pixels.data()), out.width, out.height,
                  qsizetype(out.width) * 4, QImage::Format_RGB32);
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, image);
    painter.end();
    for (quint32 &p : out.pixels)
        p |= 0xff000000u;
    return out;
}

} // namespace zentora::wallpaper
