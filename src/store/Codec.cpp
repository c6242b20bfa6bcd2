#include "store/Codec.h"

#include <iconv.h>

#include <array>
#include <vector>

namespace zentora::store {

namespace {

// Code page 932 in both directions, filled once from the C library's "CP932"
// converter (not its "SHIFT_JIS", which turns "\" into a yen sign) and then
// only read.
struct Cp932Tables {
    std::array<char16_t, 256> single{};          // 0 = not a single-byte character
    std::vector<char16_t> dbcs;                  // [lead << 8 | trail], 0 = invalid
    std::vector<quint16> encode;                 // [UTF-16 unit]: byte, or lead << 8 | trail; 0 = none

    static bool isLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

    Cp932Tables() : dbcs(65536, 0), encode(65536, 0)
    {
        iconv_t toUtf16 = iconv_open("UTF-16LE", "CP932");
        iconv_t fromUtf16 = iconv_open("CP932", "UTF-16LE");
        const auto convert = [](iconv_t cd, const char *in, size_t inLen, char *out, size_t outCap) -> size_t {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char *src = const_cast<char *>(in);
            char *dst = out;
            size_t inLeft = inLen, outLeft = outCap;
            if (iconv(cd, &src, &inLeft, &dst, &outLeft) == size_t(-1) || inLeft != 0)
                return 0;
            return outCap - outLeft;
        };
        if (toUtf16 != iconv_t(-1)) {
            char out[8];
            for (unsigned b = 1; b < 256; ++b) {
                if (isLead(b))
                    continue;
                const char in = char(b);
                if (convert(toUtf16, &in, 1, out, sizeof out) == 2)
                    single[b] = char16_t(quint8(out[0]) | quint8(out[1]) << 8);
            }
            for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
                if (!isLead(lead))
                    continue;
                for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                    if (trail == 0x7F)
                        continue;
                    const char in[2] = {char(lead), char(trail)};
                    if (convert(toUtf16, in, 2, out, sizeof out) == 2)
                        dbcs[lead << 8 | trail] = char16_t(quint8(out[0]) | quint8(out[1]) << 8);
                }
            }
            iconv_close(toUtf16);
        }
        // For characters with several codes (the NEC and IBM duplicates) the
        // converter's own choice of code is taken.
        std::vector<char16_t> seen;
        for (unsigned b = 1; b < 256; ++b)
            if (single[b])
                seen.push_back(single[b]);
        for (char16_t u : dbcs)
            if (u)
                seen.push_back(u);
        for (char16_t u : seen) {
            if (encode[u])
                continue;
            if (fromUtf16 != iconv_t(-1)) {
                const char in[2] = {char(u & 0xFF), char(u >> 8)};
                char out[4];
                const size_t n = convert(fromUtf16, in, 2, out, sizeof out);
                if (n == 1)
                    encode[u] = quint8(out[0]);
                else if (n == 2)
                    encode[u] = quint16(quint8(out[0]) << 8 | quint8(out[1]));
            }
        }
        if (fromUtf16 != iconv_t(-1))
            iconv_close(fromUtf16);
    }
};

const Cp932Tables &tables()
{
    static const Cp932Tables t;
    return t;
}

} // namespace

bool IsValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            quint64 w;
            memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;     // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

DetectedEncoding DetectEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith(kUtf8Mark))
        return {TextEncoding::Utf8, true};
    return {IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Cp932, false};
}

QString DecodeCp932(const char *data, qsizetype size)
{
    const Cp932Tables &t = tables();
    QString out;
    out.resize(size);
    QChar *dst = out.data();
    qsizetype n = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned b = p[i];
        if (b < 0x80) {
            dst[n++] = QChar(char16_t(b));   // the table agrees: ASCII is ASCII
            continue;
        }
        if (Cp932Tables::isLead(b) && i + 1 < size) {
            const char16_t u = t.dbcs[b << 8 | p[i + 1]];
            if (u) {
                dst[n++] = QChar(u);
                ++i;
                continue;
            }
        }
        const char16_t s = t.single[b];
        dst[n++] = QChar(s ? s : char16_t(0xFFFD));
    }
    out.truncate(n);
    return out;
}

bool CanEncodeCp932(QStringView text)
{
    const Cp932Tables &t = tables();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u != 0 && !t.encode[u])
            return false;
    }
    return true;
}

QByteArray EncodeCp932(QStringView text)
{
    const Cp932Tables &t = tables();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        const quint16 code = t.encode[u];
        if (!code)
            out.append('?');
        else if (code < 0x100)
            out.append(char(code));
        else
            out.append(char(code >> 8)).append(char(code & 0xFF));
    }
    return out;
}

QString Decode(const QByteArray &bytes, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : DecodeCp932(bytes);
}

QByteArray Encode(QStringView text, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? text.toUtf8() : EncodeCp932(text);
}

bool CanEncode(QStringView text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Cp932)
        return CanEncodeCp932(text);
    // UTF-8 holds everything but a lone surrogate.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

QString DecodeFileText(const QByteArray &bytes)
{
    const DetectedEncoding d = DetectEncoding(bytes);
    if (d.byteOrderMark)
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return Decode(bytes, d.encoding);
}

} // namespace zentora::store
