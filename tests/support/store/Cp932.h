// Code page 932 bytes of a text, and the text of such bytes, made by iconv:
// a reference independent of the store's own codec, for tests that build and
// read old Windows files.
#pragma once

#include <QByteArray>
#include <QString>

#include <iconv.h>

namespace zentora::test {

struct Converted {
    QByteArray bytes; // up to the first character that could not be converted
    bool whole = false;
};

inline Converted iconvBytes(const QByteArray &bytes, const char *to, const char *from)
{
    iconv_t cd = iconv_open(to, from);
    QByteArray out(bytes.size() * 3 + 4, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    char *at = out.data();
    size_t inLeft = size_t(bytes.size());
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(cd, &in, &inLeft, &at, &outLeft);
    iconv_close(cd);
    out.truncate(out.size() - qsizetype(outLeft));
    return {out, done != size_t(-1)};
}

inline QByteArray Cp932(const QString &text)
{
    const Converted out = iconvBytes(text.toUtf8(), "CP932", "UTF-8");
    if (!out.whole)
        qFatal("no code page 932 form for %s", qPrintable(text));
    return out.bytes;
}

// The text of code page 932 bytes, as far as they are valid.
inline QString FromCp932(const QByteArray &bytes)
{
    return QString::fromUtf8(iconvBytes(bytes, "UTF-8", "CP932").bytes);
}

} // namespace zentora::test
