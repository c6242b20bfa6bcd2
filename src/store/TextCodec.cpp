#include "store/TextCodec.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QtEndian>

#include <array>
#include <iconv.h>
#include <memory>
#include <vector>

namespace zentora::store {

namespace {

constexpr char16_t kNone = 0xFFFF; // no character for this code
constexpr quint16 kNoCode = 0xFFFF; // no code for this character

bool isLeadByte(uchar b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool isTrailByte(uchar b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Code page 932 in both directions, built once from the system's converter.
// glibc's "SHIFT_JIS" turns 0x5C into the yen sign and loses the NEC and IBM
// extensions; "CP932" is the table Windows itself uses.
class Cp932Table {
public:
    static const Cp932Table &instance()
    {
        static const Cp932Table table;
        return table;
    }

    char16_t single(uchar b) const { return m_single[b]; }
    char16_t pair(uchar lead, uchar trail) const { return m_double[(lead << 8) | trail]; }
    quint16 code(char16_t c) const { return m_encode[c]; }

private:
    Cp932Table()
        : m_double(65536, kNone)
        , m_encode(65536, kNoCode)
    {
        m_single.fill(kNone);
        iconv_t cd = iconv_open("UTF-16LE", "CP932");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            // No table on this system: at least ASCII stays readable.
            for (int b = 0; b < 0x80; ++b) {
                m_single[b] = char16_t(b);
                m_encode[b] = quint16(b);
            }
            return;
        }
        const auto convert = [cd](const char *in, size_t inSize) -> char16_t {
            char out[8];
            char *src = const_cast<char *>(in);
            char *dst = out;
            size_t srcLeft = inSize;
            size_t dstLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || srcLeft != 0
                || sizeof out - dstLeft != 2)
                return kNone;
            return char16_t(uchar(out[0]) | (uchar(out[1]) << 8));
        };
        for (int b = 0; b < 256; ++b) {
            if (isLeadByte(uchar(b)))
                continue;
            const char in = char(b);
            m_single[b] = convert(&in, 1);
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLeadByte(uchar(lead)))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (!isTrailByte(uchar(trail)))
                    continue;
                const char in[2] = {char(lead), char(trail)};
                const char16_t c = convert(in, 2);
                if (c != kNone && !QChar::isSurrogate(c))
                    m_double[(lead << 8) | trail] = c;
            }
        }
        iconv_close(cd);

        // Several codes can stand for one character (the NEC and IBM rows):
        // the first in Windows' order of preference wins, single bytes first.
        for (int b = 0; b < 256; ++b)
            if (m_single[b] != kNone && m_encode[m_single[b]] == kNoCode)
                m_encode[m_single[b]] = quint16(b);
        const auto addRows = [this](int from, int to) {
            for (int lead = from; lead <= to; ++lead)
                for (int trail = 0x40; trail <= 0xFC; ++trail) {
                    const char16_t c = m_double[(lead << 8) | trail];
                    if (c != kNone && m_encode[c] == kNoCode)
                        m_encode[c] = quint16((lead << 8) | trail);
                }
        };
        addRows(0x81, 0x9F);
        addRows(0xE0, 0xEC);
        addRows(0xFA, 0xFC);
        addRows(0xED, 0xF9);
    }

    std::array<char16_t, 256> m_single;
    std::vector<char16_t> m_double;
    std::vector<quint16> m_encode;
};

// UTF-8 to text, keeping a U+FEFF at the start: QString::fromUtf8 drops it,
// and a title or key that begins with one would read one way alone and
// another within its line.
QString utf8ToText(const char *data, qsizetype size)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom
                               | QStringDecoder::Flag::Stateless);
    return decoder(QByteArrayView(data, size));
}

} // namespace

// Qt's check refuses what the standard refuses (overlong forms, surrogates,
// beyond U+10FFFF) and skips ASCII in blocks: a third of the time of a byte
// loop over a large catalogue.
bool isValidUtf8(const char *data, qsizetype size)
{
    return QByteArrayView(data, size).isValidUtf8();
}

bool isValidCp932(const char *data, qsizetype size)
{
    const Cp932Table &t = Cp932Table::instance();
    for (qsizetype i = 0; i < size; ++i) {
        const uchar b = uchar(data[i]);
        if (b < 0x80)
            continue;
        if (isLeadByte(b)) {
            if (i + 1 >= size || t.pair(b, uchar(data[i + 1])) == kNone)
                return false;
            ++i;
        } else if (t.single(b) == kNone) {
            return false;
        }
    }
    return true;
}

QString decodeCp932(const char *data, qsizetype size)
{
    const Cp932Table &t = Cp932Table::instance();
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const uchar b = uchar(data[i]);
        char16_t c;
        if (b < 0x80) {
            c = t.single(b) == kNone ? char16_t(b) : t.single(b);
        } else if (isLeadByte(b) && i + 1 < size && t.pair(b, uchar(data[i + 1])) != kNone) {
            c = t.pair(b, uchar(data[i + 1]));
            ++i;
        } else {
            c = t.single(b) == kNone ? char16_t(0xFFFD) : t.single(b);
        }
        *dst++ = QChar(c);
    }
    out.truncate(dst - out.constData());
    return out;
}

std::optional<QByteArray> encodeCp932(QStringView text)
{
    const Cp932Table &t = Cp932Table::instance();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar ch : text) {
        const quint16 code = t.code(ch.unicode());
        if (code == kNoCode || ch.isSurrogate())
            return std::nullopt;
        if (code > 0xFF)
            out.append(char(code >> 8));
        out.append(char(code & 0xFF));
    }
    return out;
}

QString decodeLine(const char *data, qsizetype size, LineCodec codec)
{
    switch (codec) {
    case LineCodec::Utf8:
        return utf8ToText(data, size);
    case LineCodec::Cp932:
        return decodeCp932(data, size);
    case LineCodec::Utf16: {
        QString out(size / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < size / 2; ++i)
            out[i] = QChar(qFromLittleEndian<quint16>(data + 2 * i));
        return out;
    }
    }
    return QString();
}

std::optional<QByteArray> encodeLine(QStringView text, LineCodec codec)
{
    switch (codec) {
    case LineCodec::Utf8:
        return text.toUtf8();
    case LineCodec::Cp932:
        return encodeCp932(text);
    case LineCodec::Utf16: {
        QByteArray out(text.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            qToLittleEndian<quint16>(text[i].unicode(), out.data() + 2 * i);
        return out;
    }
    }
    return std::nullopt;
}

} // namespace zentora::store
