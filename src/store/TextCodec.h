#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace zentora::store {

// The encodings a settings file can be in: UTF-8 (what this program writes for
// a new file) or code page 932, the Windows-31J variant of Shift_JIS that the
// program's Windows days left behind.
enum class TextEncoding { Utf8, Cp932 };

struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;  // the file starts with EF BB BF
};

// A file that starts with the UTF-8 mark, or that is valid UTF-8, is UTF-8;
// anything else is taken as code page 932.
DetectedEncoding DetectEncoding(const QByteArray &data);

bool IsValidUtf8(const QByteArray &data);

// Code page 932 to text. A byte sequence that is not code page 932 gives one
// U+FFFD per bad byte, so arbitrary input always decodes.
QString DecodeCp932(const QByteArray &data);
// Text to code page 932; empty when some character has no code of its own
// in it (one that decodes back to the same character).
std::optional<QByteArray> EncodeCp932(const QString &text);

QString Decode(const QByteArray &data, TextEncoding encoding);
std::optional<QByteArray> Encode(const QString &text, TextEncoding encoding);

// The whole file as text, detected as above, without its byte-order mark.
QString DecodeSettingsBytes(const QByteArray &data);

// Hands every line of a settings file to `onLine`, decoded exactly as
// DecodeSettingsBytes would decode the whole file, without ever holding the
// whole file or its text: a large catalogue is read a chunk at a time. Lines
// end at CR LF, LF or CR. `onLine` returns false when it needs no more lines.
// If the file turns out not to be UTF-8 after some lines were handed over,
// `restart` is called and the lines come again, decoded as code page 932.
// False when the file is missing or cannot be read.
bool ForEachSettingsLine(const QString &path, const std::function<void()> &restart,
                         const std::function<bool(QStringView)> &onLine);

} // namespace zentora::store
