#pragma once

#include <QtGlobal>

#include <array>
#include <bit>

namespace zentora::wallpaper {

// One colour channel of a 16- or 32-bit pixel: where its bits are, and how
// it is widened to 8 bits. A narrower channel has its bits repeated (5 bits
// abcde give abcdeabc), so that its largest value is 255 and black stays 0;
// a wider one keeps its top 8 bits.
class Channel {
public:
    explicit Channel(quint32 mask)
        : m_mask(mask)
    {
        if (mask == 0)
            return;
        m_shift = std::countr_zero(mask);
        m_bits = std::popcount(mask);
        if (m_bits > 8) {
            m_shift += m_bits - 8;
            return;
        }
        for (quint32 v = 0; v < (1u << m_bits); ++v)
            m_widen[v] = widen(v, m_bits);
    }
    bool isPresent() const { return m_mask != 0; }
    quint32 operator()(quint32 pixel) const
    {
        if (m_mask == 0)
            return 0;
        const quint32 v = (pixel & m_mask) >> m_shift;
        return m_bits > 8 ? v & 0xff : m_widen[v];
    }

private:
    static quint8 widen(quint32 v, int bits)
    {
        quint32 out = 0;
        for (int shift = 8 - bits; shift > -bits; shift -= bits)
            out |= shift >= 0 ? v << shift : v >> -shift;
        return quint8(out);
    }

    quint32 m_mask;
    int m_shift = 0;
    int m_bits = 0;
    std::array<quint8, 256> m_widen{};
};

// (c * a) / 255, rounded as Qt's painter rounds it, for the two channels in
// bits 0-7 and 16-23 at once.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff) * a;
    x = (x + ((x >> 8) & 0xff) + 0x80);
    x &= 0xff00;
    return x | t;
}

// A pixel with alpha laid on the background (0xRRGGBB): source over.
inline quint32 over(quint32 rgb, quint32 a, quint32 background)
{
    if (a == 255)
        return 0xff000000u | rgb;
    return 0xff000000u | ((byteMul(rgb, a) + byteMul(background, 255 - a)) & 0xffffff);
}

} // namespace zentora::wallpaper
