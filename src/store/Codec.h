#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace zentora::store {

// The two encodings a settings file can be in: UTF-8 (this platform's own, with
// or without a byte-order mark) and code page 932, the Japanese Windows code
// page in which files from the program's Windows days are written.
enum class TextEncoding { Utf8, Cp932 };

inline const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF).
bool IsValidUtf8(const QByteArray &bytes);

struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;
};
// A leading UTF-8 mark, or bytes that are valid UTF-8, mean UTF-8; anything
// else is taken to be code page 932.
DetectedEncoding DetectEncoding(const QByteArray &bytes);

// Code page 932 as Windows defines it ("\" stays "\", "~" stays "~"). A byte
// that starts no valid character decodes to U+FFFD on its own, so a broken
// double-byte character never swallows the line end after it.
QString DecodeCp932(const char *data, qsizetype size);
inline QString DecodeCp932(const QByteArray &bytes) { return DecodeCp932(bytes.constData(), bytes.size()); }
// True when every character of the text has a code page 932 form.
bool CanEncodeCp932(QStringView text);
// The code page 932 bytes of the text; characters without a form become "?".
QByteArray EncodeCp932(QStringView text);

QString Decode(const QByteArray &bytes, TextEncoding encoding);
QByteArray Encode(QStringView text, TextEncoding encoding);
bool CanEncode(QStringView text, TextEncoding encoding);

// The whole text of a file's bytes by the detection above (mark removed).
QString DecodeFileText(const QByteArray &bytes);

} // namespace zentora::store
