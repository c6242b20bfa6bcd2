// Code page 932 bytes of a text, made by iconv: a reference independent of
// the store's own codec, for tests that build old Windows files.
#pragma once

#include <QByteArray>
#include <QString>

#include <iconv.h>

namespace zentora::test {

inline QByteArray Cp932(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open("CP932", "UTF-8");
    QByteArray out(utf8.size() * 2 + 4, Qt::Uninitialized);
    char *in = const_cast<char *>(utf8.constData());
    char *to = out.data();
    size_t inLeft = size_t(utf8.size());
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1))
        qFatal("no code page 932 form for %s", qPrintable(text));
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace zentora::test
