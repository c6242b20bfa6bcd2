#include "store/EntryLine.h"

#include <algorithm>

namespace zentora::store {

std::optional<Entry> parseEntryLine(QStringView line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    const qsizetype c1 = line.indexOf(u',', eq + 1);
    if (c1 < 0)
        return std::nullopt;
    Entry e;
    e.key = line.first(eq).toString();
    e.title = line.sliced(eq + 1, c1 - eq - 1).toString();
    const qsizetype c2 = line.indexOf(u',', c1 + 1);
    e.comment = (c2 < 0 ? line.sliced(c1 + 1) : line.sliced(c1 + 1, c2 - c1 - 1)).toString();
    if (c2 >= 0) {
        if (c2 + 1 < line.size()) {
            const char16_t d = line[c2 + 1].unicode();
            if (d >= u'0' && d <= u'9')
                e.position = d - u'0';
        }
        const qsizetype c3 = line.indexOf(u',', c2 + 1);
        if (c3 >= 0 && c3 + 1 < line.size())
            e.path = line.sliced(c3 + 1).toString();
    }
    if (e.path.isEmpty())
        e.path = keyToDisplayPath(e.key);
    return e;
}

QString makeEntryKey(const QString &path)
{
    QString key;
    const QString lower = path.toLower();
    key.reserve(lower.size() + 8);
    for (const QChar c : lower) {
        if (c == u'%')
            key += QLatin1StringView("%25");
        else if (c == u',')
            key += QLatin1StringView("%2c");
        else if (c == u'=')
            key += QLatin1StringView("%3d");
        else
            key += c;
    }
    return key;
}

QString keyToDisplayPath(const QString &key)
{
    if (!key.contains(u'%'))
        return key;
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (key[i] == u'%' && i + 2 < key.size()) {
            const QString code = key.mid(i + 1, 2).toLower();
            const QChar decoded = code == u"25" ? QChar(u'%')
                : code == u"2c"                 ? QChar(u',')
                : code == u"3d"                 ? QChar(u'=')
                                                : QChar();
            if (!decoded.isNull()) {
                out += decoded;
                i += 2;
                continue;
            }
        }
        out += key[i];
    }
    return out;
}

bool isStorablePath(const QString &path)
{
    if (path.isEmpty())
        return false;
    return std::none_of(path.cbegin(), path.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    });
}

QString makeEntryValue(const QString &key, const QString &title, const QString &comment,
                       int position, const QString &path)
{
    QString value = title + u',' + comment + u',' + QString::number(position);
    const QString keyPath = keyToDisplayPath(key);
    // An escaped key opens nothing on the old platform, so the real name is
    // always written beside it.
    if (!path.isEmpty() && (path != keyPath || keyPath != key))
        value += u',' + path;
    return value;
}

bool listLess(QStringView a, QStringView b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    if (c != 0)
        return c < 0;
    return a.compare(b, Qt::CaseSensitive) < 0;
}

} // namespace zentora::store
