#include "store/Profile.h"

#include "store/ProfileDocument.h"
#include "store/SafeFile.h"
#include "store/TextCodec.h"


namespace zentora::store {

namespace {

QString ReadText(const QString &file)
{
    const ReadResult r = ReadWholeFile(file);
    return r.ok ? DecodeSettingsBytes(r.data) : QString();
}

QString WithoutTrailingBlanks(const QString &text)
{
    qsizetype e = text.size();
    while (e > 0 && IsProfileBlank(text[e - 1]))
        --e;
    return text.left(e);
}

// Reads a file, lets `change` edit it, and writes it back when it changed.
template <typename Change>
WriteResult Rewrite(const QString &file, Change change)
{
    const ReadResult r = ReadWholeFile(file);
    if (r.exists && !r.ok)
        return WriteResult{false, r.error};  // never replace a file we could not read
    ProfileDocument doc = r.exists ? ProfileDocument::fromBytes(r.data) : ProfileDocument();
    if (!change(doc))
        return {};
    const QByteArray bytes = doc.toBytes();
    if (r.exists && bytes == r.data)
        return {};
    return WriteFileAtomically(file, bytes);
}

} // namespace

QString ProfileStringFromText(const QString &text, const QString &section, const QString &key,
                              const QString &defaultValue, int bufferSize)
{
    if (bufferSize <= 0)
        return QString();
    const std::optional<QString> v = LookUpProfileValue(text, section, key);
    return (v ? *v : WithoutTrailingBlanks(defaultValue)).left(bufferSize - 1);
}

int ProfileIntFromText(const QString &text, const QString &section, const QString &key,
                       int defaultValue)
{
    const std::optional<QString> v = LookUpProfileValue(text, section, key);
    // A key that is there but empty reads as 0, as on 16-bit Windows.
    if (!v)
        return defaultValue;
    return ParseProfileInt(*v);
}

QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, int bufferSize,
                                const QString &file)
{
    return ProfileStringFromText(ReadText(file), section, key, defaultValue, bufferSize);
}

int ParseProfileInt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && IsProfileBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    quint32 n = 0;  // wraps around at 32 bits, as the Windows function does
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        n = n * 10u + quint32(text[i].unicode() - u'0');
    if (negative)
        n = 0u - n;
    return int(n);
}

int GetPrivateProfileInt(const QString &section, const QString &key, int defaultValue,
                         const QString &file)
{
    return ProfileIntFromText(ReadText(file), section, key, defaultValue);
}

WriteResult WritePrivateProfileString(const QString &section, const QString &key,
                                      const QString &value, const QString &file)
{
    const QString problem = ProfileDocument::checkStorable(section, key, value);
    if (!problem.isEmpty())
        return WriteResult{false, problem};
    return Rewrite(file, [&](ProfileDocument &doc) {
        doc.setValue(section, key, value);
        return true;
    });
}

WriteResult DelProfileEntry(const QString &section, const QString &key, const QString &file)
{
    return Rewrite(file, [&](ProfileDocument &doc) { return doc.removeKey(section, key); });
}

QString WithoutTrailingSpaces(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

} // namespace zentora::store
