#include "desktop/wallpaper/Picture.h"

#include "desktop/wallpaper/BmpDecoder.h"
#include "desktop/wallpaper/PictureSource.h"

#include <QFile>
#include <QFileInfo>

namespace zentora::wallpaper {

namespace {

// What stands under the name, before anything is opened: opening a named
// pipe or a device could block or never end.
Verdict checkFile(const QFileInfo &info)
{
    if (!info.exists() && !info.isSymLink())
        return Verdict::of(LoadResult::Missing);
    if (!info.exists())
        return Verdict::of(LoadResult::Missing, QStringLiteral("リンク先がありません"));
    if (info.isDir())
        return Verdict::of(LoadResult::NotAFile, QStringLiteral("フォルダです"));
    if (!info.isFile())
        return Verdict::of(LoadResult::NotAFile, QStringLiteral("名前付きパイプかデバイスです"));
    if (!info.isReadable())
        return Verdict::of(LoadResult::Unreadable, QStringLiteral("読み取りの権限がありません"));
    // No picture this program decodes comes from a larger file.
    if (info.size() > kMaxPictureBytes + (64 << 10))
        return Verdict::of(LoadResult::TooLarge,
                           QStringLiteral("ファイルが %1 MB").arg(info.size() >> 20));
    return Verdict::ok();
}

// A short file is refused, where other readers fill the missing rows.
bool isCutShort(const BmpHeader &h, qint64 size)
{
    if (h.isUncompressed())
        return h.dataOffset + h.pixelBytes() > size;
    return h.dataOffset >= size;
}

} // namespace

LoadedPicture Picture::load(const QString &path, quint32 background, OtherFormatReader readOther)
{
    const QFileInfo info(path);
    if (const Verdict file = checkFile(info); !file)
        return LoadedPicture::refused(file);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadedPicture::refused(Verdict::of(LoadResult::Unreadable, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return LoadedPicture::refused(Verdict::of(LoadResult::Unreadable, file.errorString()));
    return fromBytes(std::move(bytes), background, readOther);
}

LoadedPicture Picture::fromBytes(QByteArray bytes, quint32 background, OtherFormatReader readOther)
{
    auto source = std::make_unique<Source>();
    source->bytes = std::move(bytes);
    const auto *data = reinterpret_cast<const uchar *>(source->bytes.constData());
    if (looksLikeBmp(data, source->bytes.size()))
        return fromBmp(std::move(source), background);
    const QByteArray format = otherFormatOf(source->bytes);
    if (format.isEmpty())
        return LoadedPicture::refused(Verdict::of(LoadResult::NotAnImage));
    return fromOther(std::move(source), format, background, readOther);
}

LoadedPicture Picture::fromBmp(std::unique_ptr<Source> source, quint32 background)
{
    const QByteArray &bytes = source->bytes;
    const BmpHeaderResult header
        = parseBmpHeader(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    if (!header)
        return LoadedPicture::refused(header.verdict);
    if (isCutShort(*header, bytes.size()))
        return LoadedPicture::refused(Verdict::of(LoadResult::Truncated));
    source->header = *header;
    if (isDirectBmp(*header)) {
        source->direct = true;
    } else {
        std::optional<std::vector<quint32>> pixels = decodeBmp(bytes, *header, background);
        if (!pixels)
            return LoadedPicture::refused(
                Verdict::of(LoadResult::Broken, QStringLiteral("パレット")));
        source->pixels = std::move(*pixels);
    }
    LoadedPicture out;
    out.result = LoadResult::Ok;
    out.picture.m_width = header->width;
    out.picture.m_height = header->height;
    out.picture.m_source = std::move(source);
    return out;
}

LoadedPicture Picture::fromOther(std::unique_ptr<Source> source, const QByteArray &format,
                                 quint32 background, OtherFormatReader readOther)
{
    if (!readOther)
        return LoadedPicture::refused(
            Verdict::of(LoadResult::Unsupported, QString::fromLatin1(format.toUpper())));
    DecodedPixels decoded = readOther(source->bytes, format, background);
    if (!decoded.verdict)
        return LoadedPicture::refused(decoded.verdict);
    source->pixels = std::move(decoded.pixels);
    LoadedPicture out;
    out.result = LoadResult::Ok;
    out.picture.m_width = decoded.width;
    out.picture.m_height = decoded.height;
    out.picture.m_source = std::move(source);
    return out;
}

QByteArray otherFormatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    if (bytes.startsWith(QByteArrayView("II*\0", 4))
        || bytes.startsWith(QByteArrayView("MM\0*", 4)))
        return QByteArrayLiteral("tiff");
    return QByteArray();
}

} // namespace zentora::wallpaper
