#include "store/TextCodec.h"

#include <QFile>

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>

namespace zentora::store {

namespace {

// glibc's "SHIFT_JIS" turns 0x5C into the yen sign and loses the NEC and IBM
// extensions; "CP932" is the table Windows itself uses.
constexpr const char kCp932Name[] = "CP932";

class Iconv {
public:
    Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);

} // namespace

bool IsValidUtf8(const QByteArray &data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    return !decoder.hasError();
}

DetectedEncoding DetectEncoding(const QByteArray &data)
{
    if (data.startsWith(kUtf8Mark))
        return {TextEncoding::Utf8, true};
    if (IsValidUtf8(data))
        return {TextEncoding::Utf8, false};
    return {TextEncoding::Cp932, false};
}

QString DecodeCp932(const QByteArray &data)
{
    if (data.isEmpty())
        return QString();
    Iconv cd("UTF-8", kCp932Name);
    if (!cd.ok())
        return QString::fromLatin1(data);  // no table: keep the ASCII part readable

    QByteArray out;
    out.reserve(data.size() * 3 / 2 + 16);
    QByteArray chunk(4096, Qt::Uninitialized);
    char *in = const_cast<char *>(data.constData());
    size_t inLeft = size_t(data.size());
    while (inLeft > 0) {
        char *dst = chunk.data();
        size_t dstLeft = size_t(chunk.size());
        const size_t r = iconv(cd.get(), &in, &inLeft, &dst, &dstLeft);
        out.append(chunk.constData(), chunk.size() - qsizetype(dstLeft));
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or a cut-off lead byte at the end: one replacement per byte.
            out.append("\xEF\xBF\xBD");
            ++in;
            --inLeft;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return QString::fromUtf8(out);
}

std::optional<QByteArray> EncodeCp932(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    Iconv cd(kCp932Name, "UTF-8");
    if (!cd.ok())
        return std::nullopt;
    QByteArray utf8 = text.toUtf8();
    QByteArray out(utf8.size() + 16, Qt::Uninitialized);
    char *in = utf8.data();
    size_t inLeft = size_t(utf8.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    // Code page 932 never needs more bytes than UTF-8 for the same text, so
    // one pass is enough; anything else is a character it cannot hold.
    if (iconv(cd.get(), &in, &inLeft, &dst, &dstLeft) == size_t(-1) || inLeft != 0)
        return std::nullopt;
    if (iconv(cd.get(), nullptr, nullptr, &dst, &dstLeft) == size_t(-1))
        return std::nullopt;
    out.truncate(out.size() - qsizetype(dstLeft));
    // glibc maps some characters to look-alikes ("¥" to "\\", "〜" to "～"):
    // that would change the text, so such text counts as not encodable.
    if (DecodeCp932(out) != text)
        return std::nullopt;
    return out;
}

QString Decode(const QByteArray &data, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? QString::fromUtf8(data) : DecodeCp932(data);
}

std::optional<QByteArray> Encode(const QString &text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Cp932)
        return EncodeCp932(text);
    return text.toUtf8();
}

QString DecodeSettingsBytes(const QByteArray &data)
{
    if (data.startsWith(kUtf8Mark))
        return QString::fromUtf8(data.mid(kUtf8Mark.size()));
    // Detection and decoding in one pass: the UTF-8 text is kept when valid.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (!decoder.hasError())
        return text;
    return DecodeCp932(data);
}

namespace {

constexpr qint64 kChunkBytes = 1 << 18;

// Splits decoded text at CR LF, LF or CR; false when `onLine` asked to stop.
bool SplitTextLines(QStringView text, bool atEnd, const std::function<bool(QStringView)> &onLine)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        if (!onLine(text.sliced(start, i - start)))
            return false;
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n && atEnd)
        return onLine(text.sliced(start));
    return true;
}

// One pass over the file in chunks that end after a line feed (no UTF-8
// sequence and no code page 932 character contains one), each decoded on its
// own. Returns false for a read error; `valid` tells whether every chunk was
// UTF-8 when `encoding` is UTF-8 and `strict`.
bool Pass(QFile &file, TextEncoding encoding, bool strict, bool &valid,
          const std::function<bool(QStringView)> &onLine)
{
    valid = true;
    if (!file.seek(0))
        return false;
    QByteArray carry;
    bool first = true;
    bool wanted = true;   // onLine still wants lines
    for (;;) {
        QByteArray chunk = file.read(kChunkBytes);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            return false;
        const bool atEnd = chunk.isEmpty();
        if (!carry.isEmpty()) {
            carry.append(chunk);
            chunk = std::move(carry);
            carry = QByteArray();
        }
        if (!atEnd) {
            const qsizetype lf = chunk.lastIndexOf('\n');
            carry = chunk.mid(lf + 1);
            chunk.truncate(lf + 1);
            if (chunk.isEmpty())
                continue;
        }
        if (first && chunk.startsWith(kUtf8Mark))
            chunk.remove(0, kUtf8Mark.size());
        first = false;
        QString text;
        if (encoding == TextEncoding::Utf8) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text = decoder.decode(chunk);
            if (strict && decoder.hasError()) {
                valid = false;
                return true;
            }
        } else {
            text = DecodeCp932(chunk);
        }
        // Once the reader has what it needs, the rest is only checked.
        if (wanted)
            wanted = SplitTextLines(text, atEnd, onLine);
        if (atEnd)
            return true;
        if (!wanted && !strict)
            return true;
    }
}

} // namespace

bool ForEachSettingsLine(const QString &path, const std::function<void()> &restart,
                         const std::function<bool(QStringView)> &onLine)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // A file with the UTF-8 mark is UTF-8 whatever follows it.
    const bool marked = file.peek(kUtf8Mark.size()) == kUtf8Mark;
    bool valid = true;
    if (!Pass(file, TextEncoding::Utf8, !marked, valid, onLine))
        return false;
    if (valid)
        return true;
    restart();
    return Pass(file, TextEncoding::Cp932, false, valid, onLine);
}

} // namespace zentora::store
