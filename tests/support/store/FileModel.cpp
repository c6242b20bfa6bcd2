#include "FileModel.h"

#include "store/LineEvidence.h"
#include "store/Profile.h"

#include <algorithm>

using namespace zentora::store;

namespace zentora::storetest {

const QByteArray &utf16MarkBytes()
{
    static const QByteArray mark(kUtf16Mark, kUtf16MarkSize);
    return mark;
}

const QByteArray &utf8MarkBytes()
{
    static const QByteArray mark(kUtf8Mark, kUtf8MarkSize);
    return mark;
}

QByteArray ModelFile::bytes() const
{
    QByteArray out = mark;
    for (const ModelLine &l : lines)
        out += l.body + l.eol;
    return out;
}

ModelFile ModelFile::fromBytes(const QByteArray &bytes, bool exists)
{
    ModelFile f;
    f.exists = exists;
    if (bytes.startsWith(utf16MarkBytes()))
        f.mark = utf16MarkBytes();
    else if (bytes.startsWith(utf8MarkBytes()))
        f.mark = utf8MarkBytes();
    const int u = f.unitSize();
    const auto unitAt = [&](qsizetype i) -> int {
        if (u == 1)
            return uchar(bytes[i]);
        return uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8);
    };
    qsizetype start = f.mark.size();
    qsizetype i = start;
    while (i + u <= bytes.size()) {
        const int c = unitAt(i);
        if (c != '\n' && c != '\r') {
            i += u;
            continue;
        }
        qsizetype eol = u;
        if (c == '\r' && i + 2 * u <= bytes.size() && unitAt(i + u) == '\n')
            eol = 2 * u;
        f.lines.append({bytes.mid(start, i - start), bytes.mid(i, eol)});
        i += eol;
        start = i;
    }
    if (start < bytes.size())
        f.lines.append({bytes.mid(start), QByteArray()});
    return f;
}

Form ModelFile::form() const
{
    if (utf16())
        return Form::Utf16;
    if (!mark.isEmpty())
        return Form::Utf8;
    // A file that shows it came from Windows stays code page 932.
    const QByteArray all = bytes();
    return isValidUtf8(all) && !showsWindowsOrigin(all, 0) ? Form::Utf8 : Form::Legacy;
}

QList<qsizetype> ModelFile::lineStarts() const
{
    QList<qsizetype> starts;
    qsizetype at = mark.size();
    for (const ModelLine &l : lines) {
        starts.append(at);
        at += l.body.size() + l.eol.size();
    }
    return starts;
}

QByteArray ModelFile::lineEnd() const
{
    for (const ModelLine &l : lines)
        if (!l.eol.isEmpty())
            return l.eol;
    return utf16() ? QByteArray("\n\0", 2) : QByteArray("\n");
}

LineCodec readCodec(Form form, const QByteArray &body)
{
    switch (form) {
    case Form::Utf8:
        return LineCodec::Utf8;
    case Form::Utf16:
        return LineCodec::Utf16;
    case Form::Legacy:
        break;
    }
    return decideLegacyLine(body.constData(), body.size());
}

QString decodeBytes(const QByteArray &bytes, LineCodec codec)
{
    return decodeLine(bytes.constData(), bytes.size(), codec);
}

QString asciiLower(QString s)
{
    for (QChar &c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
    return s;
}

bool isBlankText(QStringView t)
{
    return std::all_of(t.begin(), t.end(), [](QChar c) { return isProfileBlank(c.unicode()); });
}

bool isHeaderText(QStringView t)
{
    const QStringView trimmed = trimProfileBlanks(t);
    return trimmed.startsWith(u'[') && trimmed.lastIndexOf(u']') > 0;
}

QString headerName(QStringView t)
{
    const QStringView trimmed = trimProfileBlanks(t);
    return trimProfileBlanks(trimmed.sliced(1, trimmed.lastIndexOf(u']') - 1)).toString();
}

const QStringList &sampleTitles()
{
    static const QStringList titles = {
        QStringLiteral("海"),     QStringLiteral("Sea"),     QStringLiteral("sea"),
        QStringLiteral("SEA"),    QStringLiteral("Café"),    QStringLiteral("ｶﾀｶﾅ"),
        QStringLiteral("ﾃｩ"),     QStringLiteral("表示"),    QStringLiteral("ソ"),
        QStringLiteral("Ａｂｃ"), QStringLiteral("a"),       QStringLiteral("1"),
        QStringLiteral("10"),     QStringLiteral("音楽 𝄞"),  QStringLiteral("α±5°"),
        QStringLiteral("Same"),   QStringLiteral("same"),    QStringLiteral(""),
        QStringLiteral("A=B"),    QStringLiteral(" blank "),
    };
    return titles;
}

QString show(const Entry &e)
{
    return QStringLiteral("{%1 | %2 | %3 | %4 | %5}")
        .arg(e.key, e.title, e.comment)
        .arg(e.position)
        .arg(e.path);
}

bool isDatabaseHeader(QStringView t)
{
    return isHeaderText(t) && asciiLower(headerName(t)) == u"bitmapdb";
}

Reading::Reading(const ModelFile &f)
    : form(f.form())
{
    for (const ModelLine &l : f.lines)
        texts.append(decode(l.body));
    // The scan: a header of [BitMapDB] starts the catalogue, one of [System]
    // after it ends it (headers as the profile functions take them); a line
    // with "=" and a "," after it is an entry, a header never.
    bool inDatabase = false;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString &t = texts[i];
        if (isHeaderText(t)) {
            const QString name = asciiLower(headerName(t));
            if (name == u"bitmapdb")
                inDatabase = true;
            if (name == u"system" && inDatabase)
                break;
            continue;
        }
        if (!inDatabase)
            continue;
        if (const std::optional<Entry> e = parseEntryLine(t))
            items.append({i, *e});
    }
    listed = items;
    std::stable_sort(listed.begin(), listed.end(), [](const Item &a, const Item &b) {
        return listLess(a.entry.title, b.entry.title);
    });
}

bool Reading::hasDatabaseHeader() const
{
    return std::any_of(texts.cbegin(), texts.cend(),
                       [](const QString &t) { return isDatabaseHeader(t); });
}

std::optional<qsizetype> Reading::insertAfter() const
{
    qsizetype header = -1;
    for (qsizetype i = 0; i < texts.size() && header < 0; ++i)
        if (isDatabaseHeader(texts[i]))
            header = i;
    if (header < 0)
        return std::nullopt;
    qsizetype last = header;
    for (qsizetype i = header + 1; i < texts.size(); ++i) {
        if (isBlankText(texts[i]))
            continue;
        if (isHeaderText(texts[i]))
            break;
        last = i;
    }
    return last;
}

} // namespace zentora::storetest
