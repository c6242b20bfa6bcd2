#include "desktop/wallpaper/BmpHeader.h"

#include "desktop/wallpaper/LittleEndian.h"

#include <bit>

namespace zentora::wallpaper {

namespace {

constexpr qint64 kFileHeaderSize = 14;
// With the 40-byte header the masks follow it; the longer headers hold them
// in the same place.
constexpr qint64 kMasksAt = kFileHeaderSize + 40;

BmpHeaderResult refused(LoadResult result, const QString &detail = QString())
{
    return {std::nullopt, Verdict::of(result, detail)};
}

bool isKnownInfoSize(quint32 size)
{
    switch (size) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

// The OS/2 2.x header is 64 bytes; its compressions 3 and 4 are its own.
bool isOs2Info(quint32 size)
{
    return size == 64;
}

// Size, planes, depth and compression from the info header. False: too short.
bool readInfo(const uchar *data, qint64 size, BmpHeader &h, qint64 &height, int &planes)
{
    const uchar *info = data + kFileHeaderSize;
    if (h.infoSize == 12) {
        h.width = le16(info + 4);
        height = le16(info + 6);
        planes = le16(info + 8);
        h.bitCount = le16(info + 10);
        return true;
    }
    if (size < kFileHeaderSize + h.infoSize)
        return false;
    h.width = qint32(le32(info + 4));
    height = qint32(le32(info + 8));
    planes = le16(info + 12);
    h.bitCount = le16(info + 14);
    h.compression = le32(info + 16);
    h.coloursUsed = le32(info + 32);
    return true;
}

// The kinds that are pictures but are not read, named; nullopt for a depth
// and compression that go together and are read.
std::optional<BmpHeaderResult> refuseKind(const BmpHeader &h)
{
    const auto unsupported
        = [](const QString &what) { return refused(LoadResult::Unsupported, what); };
    if (isOs2Info(h.infoSize) && h.compression == 3)
        return unsupported(QStringLiteral("OS/2 のハフマン圧縮の BMP"));
    if (isOs2Info(h.infoSize) && h.compression == 4)
        return unsupported(QStringLiteral("OS/2 の RLE24 圧縮の BMP"));
    if (h.compression == 4)
        return unsupported(QStringLiteral("JPEG を収めた BMP"));
    if (h.compression == 5)
        return unsupported(QStringLiteral("PNG を収めた BMP"));
    if (h.bitCount == 2 || h.bitCount == 64)
        return unsupported(QStringLiteral("%1 ビットの BMP").arg(h.bitCount));
    if (h.compression >= 11 && h.compression <= 13)
        return unsupported(QStringLiteral("CMYK の BMP"));
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return refused(LoadResult::Broken,
                       QStringLiteral("1 画素 %1 ビットのヘッダー").arg(h.bitCount));
    }
    const bool fits = (h.compression == 0) || (h.compression == 1 && h.bitCount == 8)
        || (h.compression == 2 && h.bitCount == 4)
        || ((h.compression == 3 || h.compression == 6) && (h.bitCount == 16 || h.bitCount == 32));
    if (!fits)
        return refused(LoadResult::Broken,
                       QStringLiteral("%1 ビットに圧縮方式 %2").arg(h.bitCount).arg(h.compression));
    if (h.topDown && (h.compression == 1 || h.compression == 2))
        return refused(LoadResult::Broken, QStringLiteral("上から下への RLE"));
    return std::nullopt;
}

// A channel's mask must be one run of bits within the pixel; masks must not
// share bits. Zero masks (no such channel) pass.
std::optional<BmpHeaderResult> refuseMasks(const BmpHeader &h)
{
    const quint32 masks[] = {h.redMask, h.greenMask, h.blueMask, h.alphaMask};
    const quint64 pixelBits = h.bitCount == 32 ? 0xffffffffull : (1ull << h.bitCount) - 1;
    quint32 seen = 0;
    for (const quint32 m : masks) {
        if (m == 0)
            continue;
        const quint32 run = m >> std::countr_zero(m);
        if ((run & (run + 1)) != 0)
            return refused(LoadResult::Unsupported, QStringLiteral("とびとびのビットマスク"));
        if ((m & ~pixelBits) != 0 || (m & seen) != 0)
            return refused(LoadResult::Broken, QStringLiteral("ビットマスク"));
        seen |= m;
    }
    if (h.redMask == 0 && h.greenMask == 0 && h.blueMask == 0)
        return refused(LoadResult::Broken, QStringLiteral("色のビットマスクがありません"));
    return std::nullopt;
}

// The masks of bit-field files, and the alpha mask that a version 4 or 5
// header names even for fixed colours. False: the file ends first.
bool readMasks(const uchar *data, qint64 size, BmpHeader &h)
{
    if (h.compression == 3 || h.compression == 6) {
        if (size < kMasksAt + 12)
            return false;
        h.redMask = le32(data + kMasksAt);
        h.greenMask = le32(data + kMasksAt + 4);
        h.blueMask = le32(data + kMasksAt + 8);
        // The alpha mask follows where the header has room for it, or as a
        // fourth mask of its own.
        if (h.infoSize >= 56 || h.compression == 6) {
            if (size < kMasksAt + 16)
                return false;
            h.alphaMask = le32(data + kMasksAt + 12);
        }
        return true;
    }
    if (h.bitCount == 16) {
        h.redMask = 0x7c00;
        h.greenMask = 0x03e0;
        h.blueMask = 0x001f;
    } else if (h.bitCount == 32 || h.bitCount == 24) {
        h.redMask = 0x00ff0000;
        h.greenMask = 0x0000ff00;
        h.blueMask = 0x000000ff;
    }
    if (h.infoSize >= 108 && (h.bitCount == 16 || h.bitCount == 32))
        h.alphaMask = le32(data + kMasksAt + 12);
    return true;
}

} // namespace

qint64 BmpHeader::pixelBytes() const
{
    const qint64 lastRow = (qint64(width) * bitCount + 7) / 8;
    return rowStride * (height - 1) + lastRow;
}

bool fitsInMemory(qint64 width, qint64 height)
{
    return width * height * 4 <= kMaxPictureBytes;
}

bool looksLikeBmp(const uchar *data, qint64 size)
{
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

BmpHeaderResult parseBmpHeader(const uchar *data, qint64 size)
{
    if (!looksLikeBmp(data, size))
        return refused(LoadResult::NotAnImage);
    if (size < kFileHeaderSize + 12)
        return refused(LoadResult::Truncated);
    BmpHeader h;
    h.dataOffset = le32(data + 10);
    h.infoSize = le32(data + 14);
    if (!isKnownInfoSize(h.infoSize))
        return refused(LoadResult::Unsupported,
                       QStringLiteral("ヘッダーが %1 バイトの BMP").arg(h.infoSize));
    qint64 height = 0;
    int planes = 0;
    if (!readInfo(data, size, h, height, planes))
        return refused(LoadResult::Truncated);
    h.topDown = height < 0;
    height = qAbs(height);
    if (planes != 1 || h.width <= 0 || height == 0 || height > 0x7fffffff)
        return refused(LoadResult::Broken,
                       QStringLiteral("%1×%2、%3 面").arg(h.width).arg(height).arg(planes));
    h.height = int(height);
    if (std::optional<BmpHeaderResult> no = refuseKind(h))
        return *no;
    if (!fitsInMemory(h.width, h.height))
        return refused(LoadResult::TooLarge, QStringLiteral("%1×%2").arg(h.width).arg(h.height));
    if (!readMasks(data, size, h))
        return refused(LoadResult::Truncated);
    if (h.bitCount >= 16) {
        if (std::optional<BmpHeaderResult> no = refuseMasks(h))
            return *no;
    }
    if (h.dataOffset < kFileHeaderSize + h.infoSize)
        return refused(LoadResult::Broken, QStringLiteral("画素の位置がヘッダーの中"));
    if (h.isUncompressed())
        h.rowStride = ((qint64(h.width) * h.bitCount + 31) / 32) * 4;
    return {h, Verdict::ok()};
}

bool isDirectBmp(const BmpHeader &h)
{
    if (h.bitCount == 24)
        return h.compression == 0;
    return h.bitCount == 32 && h.alphaMask == 0 && h.redMask == 0x00ff0000
        && h.greenMask == 0x0000ff00 && h.blueMask == 0x000000ff;
}

} // namespace zentora::wallpaper
