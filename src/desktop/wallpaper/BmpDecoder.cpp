#include "desktop/wallpaper/BmpDecoder.h"

#include "desktop/wallpaper/LittleEndian.h"
#include "desktop/wallpaper/PixelMath.h"

#include <algorithm>
#include <array>

namespace zentora::wallpaper {

namespace {

constexpr quint32 kBlack = 0xff000000u;
constexpr qint64 kFileHeaderSize = 14;

class BmpDecoder final {
public:
    BmpDecoder(const QByteArray &bytes, const BmpHeader &header, quint32 background)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(bytes.size())
        , m_h(header)
        , m_background(background & 0xffffff)
    {
    }

    std::optional<std::vector<quint32>> decode()
    {
        m_pixels.assign(size_t(m_h.width) * size_t(m_h.height), kBlack);
        if (m_h.bitCount <= 8) {
            if (!readPalette())
                return std::nullopt;
            if (m_h.compression == 1 || m_h.compression == 2)
                decodeRle(m_h.compression == 2);
            else
                decodeIndexed();
        } else {
            decodeTrueColour();
        }
        return std::move(m_pixels);
    }

private:
    quint32 *row(int fileRow)
    {
        const int y = m_h.topDown ? fileRow : m_h.height - 1 - fileRow;
        return m_pixels.data() + size_t(y) * size_t(m_h.width);
    }
    const uchar *fileRow(int r) const { return m_data + m_h.dataOffset + m_h.rowStride * r; }

    bool readPalette()
    {
        const int entry = m_h.infoSize == 12 ? 3 : 4;
        quint32 count = m_h.coloursUsed == 0 ? 1u << m_h.bitCount : m_h.coloursUsed;
        if (count > 256)
            return false;
        const qint64 at = kFileHeaderSize + m_h.infoSize;
        // The palette ends where the pixels start: an OS/2 file names no
        // count, and may hold fewer colours than its depth could.
        count = quint32(std::min<qint64>(count, (qint64(m_h.dataOffset) - at) / entry));
        if (count == 0) // no colour at all: black with success is no picture
            return false;
        if (at + qint64(count) * entry > m_size)
            return false;
        m_palette.fill(kBlack);
        for (quint32 i = 0; i < count; ++i) {
            const uchar *p = m_data + at + qint64(i) * entry;
            m_palette[i] = kBlack | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
        }
        return true;
    }

    void decodeIndexed()
    {
        const int bits = m_h.bitCount;
        const int perByte = 8 / bits;
        const int mask = (1 << bits) - 1;
        for (int r = 0; r < m_h.height; ++r) {
            const uchar *src = fileRow(r);
            quint32 *dst = row(r);
            for (int x = 0; x < m_h.width; ++x) {
                const int shift = 8 - bits * (x % perByte + 1);
                dst[x] = m_palette[(src[x / perByte] >> shift) & mask];
            }
        }
    }

    void put(int x, int y, int index)
    {
        if (x < m_h.width && y < m_h.height)
            row(y)[x] = m_palette[size_t(index)];
    }

    // Run-length encoded rows, bottom row first.
    void decodeRle(bool fourBits)
    {
        qint64 at = m_h.dataOffset;
        int x = 0;
        int y = 0; // file row
        while (y < m_h.height && at + 1 < m_size) {
            const int count = m_data[at];
            const int code = m_data[at + 1];
            at += 2;
            if (count > 0) { // a run of one index, or of two alternating
                for (int i = 0; i < count; ++i, ++x)
                    put(x, y, fourBits ? (i % 2 == 0 ? code >> 4 : code & 15) : code);
            } else if (code == 0) { // end of row
                x = 0;
                ++y;
            } else if (code == 1) { // end of picture
                return;
            } else if (code == 2) { // move right and up
                if (at + 1 >= m_size)
                    return;
                x += m_data[at];
                y += m_data[at + 1];
                at += 2;
            } else if (!putAbsolute(fourBits, code, at, x, y)) {
                return;
            }
        }
    }

    // `count` indexes as they are, padded to a 16-bit word. False: cut short.
    bool putAbsolute(bool fourBits, int count, qint64 &at, int &x, int y)
    {
        const qint64 bytes = fourBits ? (count + 1) / 2 : count;
        if (at + bytes > m_size)
            return false;
        for (int i = 0; i < count; ++i, ++x) {
            const uchar b = m_data[at + (fourBits ? i / 2 : i)];
            put(x, y, fourBits ? (i % 2 == 0 ? b >> 4 : b & 15) : b);
        }
        at += bytes + (bytes & 1);
        return true;
    }

    quint32 pixelAt(const uchar *src) const
    {
        switch (m_h.bitCount / 8) {
        case 2:
            return le16(src);
        case 3:
            return quint32(src[0] | src[1] << 8 | src[2] << 16);
        default:
            return le32(src);
        }
    }

    bool anyAlpha(const Channel &a) const
    {
        const int bytes = m_h.bitCount / 8;
        for (int y = 0; y < m_h.height; ++y) {
            const uchar *src = fileRow(y);
            for (int x = 0; x < m_h.width; ++x, src += bytes) {
                if (a(pixelAt(src)) != 0)
                    return true;
            }
        }
        return false;
    }

    void decodeTrueColour()
    {
        const Channel r(m_h.redMask), g(m_h.greenMask), b(m_h.blueMask), a(m_h.alphaMask);
        const bool alpha = a.isPresent() && anyAlpha(a);
        const int bytes = m_h.bitCount / 8;
        for (int y = 0; y < m_h.height; ++y) {
            const uchar *src = fileRow(y);
            quint32 *dst = row(y);
            for (int x = 0; x < m_h.width; ++x, src += bytes) {
                const quint32 p = pixelAt(src);
                dst[x] = over(r(p) << 16 | g(p) << 8 | b(p), alpha ? a(p) : 255, m_background);
            }
        }
    }

    const uchar *m_data;
    qint64 m_size;
    const BmpHeader &m_h;
    quint32 m_background;
    std::array<quint32, 256> m_palette{};
    std::vector<quint32> m_pixels;
};

} // namespace

std::optional<std::vector<quint32>> decodeBmp(const QByteArray &bytes, const BmpHeader &header,
                                              quint32 background)
{
    return BmpDecoder(bytes, header, background).decode();
}

} // namespace zentora::wallpaper
