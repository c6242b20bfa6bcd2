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

QImage wrap(std::vector<quint32> &pixels, QSize size)
{
    return QImage(reinterpret_cast<uchar *>(pixels.data()), size.width(), size.height(),
                  qsizetype(size.width()) * 4, QImage::Format_RGB32);
}

DecodedPixels opaque(DecodedPixels out)
{
    for (quint32 &p : out.pixels)
        p |= 0xff000000u;
    return out;
}

// The decoded image drawn into the words the picture keeps: transparent
// pixels laid on the background, every format made 0xFFRRGGBB in one step.
DecodedPixels drawn(DecodedPixels out, const QImage &image, quint32 background)
{
    out.pixels.clear();
    out.pixels.shrink_to_fit();
    out.pixels.assign(size_t(out.width) * size_t(out.height), 0xff000000u | background);
    QImage target = wrap(out.pixels, QSize(out.width, out.height));
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, image);
    painter.end();
    return opaque(std::move(out));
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
    // An opaque picture that needs no turning is read straight into the
    // words the picture keeps, where Qt's reader takes the image it is given
    // (PNG, JPEG): one copy of the pixels in memory, not two.
    DecodedPixels out{Verdict::ok(), 0, 0, {}};
    QImage image;
    if (size.isValid()) {
        out.pixels.resize(size_t(size.width()) * size_t(size.height()));
        image = wrap(out.pixels, size);
    }
    const uchar *own = reinterpret_cast<const uchar *>(out.pixels.data());
    if (!reader.read(&image) || image.isNull())
        return refused(LoadResult::Broken, formatName(format));
    if (!fitsInMemory(image.width(), image.height()))
        return refused(LoadResult::TooLarge,
                       QStringLiteral("%1×%2").arg(image.width()).arg(image.height()));
    out.width = image.width();
    out.height = image.height();
    if (image.constBits() == own && image.format() == QImage::Format_RGB32)
        return opaque(std::move(out));
    return drawn(std::move(out), image, background);
}

} // namespace zentora::wallpaper
