#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace zentora::store {

// The UTF-8 byte-order mark, as some editors put it before the first line.
inline constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
inline constexpr qsizetype kUtf8MarkSize = 3;
// The UTF-16 (little-endian) mark, which the Windows profile functions honour.
inline constexpr char kUtf16Mark[] = "\xFF\xFE";
inline constexpr qsizetype kUtf16MarkSize = 2;

// How one line of a settings file is written.
enum class LineCodec : quint8 {
    Utf8,
    Cp932, // code page 932, the Windows-31J form of Shift_JIS
    Utf16, // little-endian
};

bool isValidUtf8(const char *data, qsizetype size);
inline bool isValidUtf8(const QByteArray &data)
{
    return isValidUtf8(data.constData(), data.size());
}

// Every byte sequence of `data` is a character of code page 932.
bool isValidCp932(const char *data, qsizetype size);

// Code page 932 to text. A byte that is not code page 932 gives one U+FFFD,
// so arbitrary input always decodes.
QString decodeCp932(const char *data, qsizetype size);
inline QString decodeCp932(const QByteArray &data)
{
    return decodeCp932(data.constData(), data.size());
}
// Text to code page 932; empty when some character has no code of its own in
// it (one that decodes back to the same character).
std::optional<QByteArray> encodeCp932(QStringView text);

QString decodeLine(const char *data, qsizetype size, LineCodec codec);
std::optional<QByteArray> encodeLine(QStringView text, LineCodec codec);

} // namespace zentora::store
