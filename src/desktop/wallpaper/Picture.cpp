#include "desktop/wallpaper/Picture.h"

#include "desktop/wallpaper/PictureSource.h"

#include <QtEndian>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cstring>

namespace zentora::wallpaper {

#if defined(__x86_64__)
namespace {

bool hasSsse3()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    return has;
}

// Four 24-bit pixels at a time with one byte shuffle, as many as leave the
// last three bytes unread (the loop below does the rest); returns how many.
__attribute__((target("ssse3"))) int expandBgrSsse3(const uchar *src, int count, quint32 *dst)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    int i = 0;
    // 16 bytes are loaded for the 12 a step uses.
    for (; i + 6 <= count; i += 4, src += 12) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i),
                         _mm_or_si128(_mm_shuffle_epi8(in, order), opaque));
    }
    return i;
}

} // namespace
#endif

namespace {

void expandBgr(const uchar *src, int count, quint32 *dst)
{
    int i = 0;
#if defined(__x86_64__)
    if (hasSsse3()) {
        i = expandBgrSsse3(src, count, dst);
        src += qsizetype(i) * 3;
    }
#endif
    // Four pixels from three little-endian words: B0G0R0B1 G1R1B2G2 R2B3G3R3.
    for (; i + 4 <= count; i += 4, src += 12) {
        const quint32 w0 = qFromLittleEndian<quint32>(src);
        const quint32 w1 = qFromLittleEndian<quint32>(src + 4);
        const quint32 w2 = qFromLittleEndian<quint32>(src + 8);
        dst[i] = 0xff000000u | (w0 & 0xffffff);
        dst[i + 1] = 0xff000000u | w0 >> 24 | (w1 & 0xffff) << 8;
        dst[i + 2] = 0xff000000u | w1 >> 16 | (w2 & 0xff) << 16;
        dst[i + 3] = 0xff000000u | w2 >> 8;
    }
    for (; i < count; ++i, src += 3)
        dst[i] = 0xff000000u | quint32(src[2]) << 16 | quint32(src[1]) << 8 | src[0];
}

} // namespace

Picture::Picture() = default;
Picture::~Picture() = default;
Picture::Picture(Picture &&) noexcept = default;
Picture &Picture::operator=(Picture &&) noexcept = default;

const QByteArray &Picture::fileBytes() const
{
    static const QByteArray none;
    return m_source ? m_source->bytes : none;
}

void Picture::readRow(int y, int x, int count, quint32 *dst) const
{
    const Source &s = *m_source;
    if (!s.direct) {
        std::memcpy(dst, s.pixels.data() + size_t(y) * size_t(m_width) + size_t(x),
                    size_t(count) * 4);
        return;
    }
    const BmpHeader &h = s.header;
    const auto *data = reinterpret_cast<const uchar *>(s.bytes.constData());
    const uchar *row = data + h.dataOffset + h.rowStride * (h.topDown ? y : h.height - 1 - y);
    if (h.bitCount == 24) {
        expandBgr(row + qsizetype(x) * 3, count, dst);
        return;
    }
    const uchar *src = row + qsizetype(x) * 4;
    for (int i = 0; i < count; ++i, src += 4)
        dst[i] = qFromLittleEndian<quint32>(src) | 0xff000000u;
}

} // namespace zentora::wallpaper
