#include "store/Profile.h"
#include "store/LineEvidence.h"

#include <algorithm>

namespace zentora::store {

namespace {

// New text goes into a legacy file in code page 932, as the program wrote it.
LineCodec writeCodec(const TextFile &file, bool forceUtf8)
{
    if (forceUtf8)
        return LineCodec::Utf8;
    return codecOfEveryLine(file.encoding()).value_or(LineCodec::Cp932);
}

bool mayBeHeader(const TextFile &file, const LineSpan &line)
{
    const qsizetype first = firstNonBlank(file, line);
    return first < file.units(line) && file.unit(line, first) == u'[';
}

// The lines of the first section named `section`, and where a new key goes.
struct SectionScan {
    struct Key {
        LineSpan line;
        QString name;
        qsizetype equals; // in code units of the line
    };
    QList<Key> keys; // every key line of the section, in order
    qsizetype insertAt = -1; // byte offset after the first section's last filled line
    bool insertNeedsEol = false;
    bool lastLineLacksEol = false;
};

SectionScan scanSection(const TextFile &file, const QString &section)
{
    const QStringView want = trimProfileBlanks(section);
    SectionScan scan;
    bool inSection = false;
    enum { Before, InFirst, After } first = Before;
    file.forEachLine([&](const LineSpan &line) {
        scan.lastLineLacksEol = line.eolSize == 0;
        if (mayBeHeader(file, line)) {
            const QString text = file.text(line);
            const ProfileLine p = parseProfileLine(text);
            if (p.kind == ProfileLine::Header) {
                inSection = profileNamesEqual(p.name, want);
                if (first == InFirst)
                    first = After;
                if (inSection && first == Before) {
                    first = InFirst;
                    scan.insertAt = line.end();
                    scan.insertNeedsEol = line.eolSize == 0;
                }
                return true;
            }
        }
        // Only the first section of the name is read, and so written.
        if (!inSection || first != InFirst || firstNonBlank(file, line) == file.units(line))
            return true;
        if (first == InFirst) {
            scan.insertAt = line.end();
            scan.insertNeedsEol = line.eolSize == 0;
        }
        const QString text = file.text(line);
        const ProfileLine p = parseProfileLine(text);
        if (p.kind == ProfileLine::Key) {
            // The "=" is never part of a character in any of the encodings,
            // so its unit index is found in the line itself.
            qsizetype eq = 0;
            while (file.unit(line, eq) != u'=')
                ++eq;
            scan.keys.append({line, p.name.toString(), eq});
        }
        return true;
    });
    return scan;
}

} // namespace

bool isProfileBlank(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r'
        || u == 0x1A;
}

QStringView trimProfileBlanks(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isProfileBlank(text[b].unicode()))
        ++b;
    while (e > b && isProfileBlank(text[e - 1].unicode()))
        --e;
    return text.sliced(b, e - b);
}

bool profileNamesEqual(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

ProfileLine parseProfileLine(QStringView text)
{
    ProfileLine p;
    const QStringView trimmed = trimProfileBlanks(text);
    if (trimmed.isEmpty())
        return p;
    if (trimmed.front() == u'[') {
        const qsizetype close = trimmed.lastIndexOf(u']');
        if (close > 0) {
            p.kind = ProfileLine::Header;
            p.name = trimProfileBlanks(trimmed.sliced(1, close - 1));
            return p;
        }
    }
    p.equals = text.indexOf(u'=');
    if (p.equals < 0) {
        p.kind = ProfileLine::Other;
        return p;
    }
    p.kind = ProfileLine::Key;
    p.name = trimProfileBlanks(text.first(p.equals));
    return p;
}

QString profileValueOf(QStringView line, qsizetype equals)
{
    QStringView v = line.sliced(equals + 1);
    // A NUL ends the value, as it ends the text the profile functions read.
    if (const qsizetype nul = v.indexOf(QChar(0)); nul >= 0)
        v = v.first(nul);
    v = trimProfileBlanks(v);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.toString();
}

int parseProfileInt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isProfileBlank(text[i].unicode()))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    quint32 n = 0; // wraps around at 32 bits, as the Windows function does
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        n = n * 10u + quint32(text[i].unicode() - u'0');
    if (negative)
        n = 0u - n;
    return int(n);
}

qsizetype firstNonBlank(const TextFile &file, const LineSpan &line)
{
    const qsizetype n = file.units(line);
    qsizetype i = 0;
    while (i < n && isProfileBlank(file.unit(line, i)))
        ++i;
    return i;
}

ProfileSectionReader::ProfileSectionReader(QString section)
    : m_section(trimProfileBlanks(section).toString())
{
}

void ProfileSectionReader::feed(const TextFile &file, const LineSpan &line)
{
    // Most lines of a large catalogue lie outside the section: only a header
    // can matter there, and a header starts with "[".
    if (m_done || (!m_inSection && !mayBeHeader(file, line)))
        return;
    const QString text = file.text(line);
    const ProfileLine p = parseProfileLine(text);
    if (p.kind == ProfileLine::Header) {
        // Only the first section of the name counts, as for the profile
        // functions: a second [System] further down is never read.
        m_done = m_done || m_inSection;
        m_inSection = !m_done && profileNamesEqual(p.name, m_section);
        return;
    }
    if (!m_inSection || p.kind != ProfileLine::Key)
        return;
    // The first line of a name wins; names compare as profileNamesEqual does.
    QString folded = p.name.toString();
    for (QChar &c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
    if (m_seen.contains(folded))
        return;
    m_seen.insert(std::move(folded));
    m_values.append({p.name.toString(), profileValueOf(text, p.equals)});
}

QList<ProfileValue> profileSectionValues(const TextFile &file, const QString &section)
{
    ProfileSectionReader reader(section);
    file.forEachLine([&](const LineSpan &line) {
        reader.feed(file, line);
        return true;
    });
    return reader.values();
}

std::optional<QString> findProfileValue(const QList<ProfileValue> &values, QStringView key)
{
    const QStringView want = trimProfileBlanks(key);
    for (const ProfileValue &v : values)
        if (profileNamesEqual(v.name, want))
            return v.value;
    return std::nullopt;
}

QString checkStorable(const QString &section, const QString &key, const QString &value)
{
    const auto hasBreak = [](const QString &s) { return s.contains(u'\r') || s.contains(u'\n'); };
    if (hasBreak(section) || hasBreak(key) || hasBreak(value))
        return QStringLiteral("改行を含む文字列は保存できません。");
    if (key.contains(u'='))
        return QStringLiteral("名前に \"=\" を含めることはできません。");
    const QStringView k = trimProfileBlanks(key);
    if (!k.isEmpty() && k.front() == u'[')
        return QStringLiteral("名前を \"[\" で始めることはできません。");
    return QString();
}

namespace {

// In a code page 932 file a line must read back as what was written: a
// few code page 932 byte runs pass for UTF-8, and such text cannot be
// written there unambiguously. That holds for UTF-8 lines too, in a file
// that a line valid in neither encoding keeps from being UTF-8 throughout.
bool readsBack(const TextFile &file, const QByteArray &line, QStringView text)
{
    // Nor may a line make a UTF-8 file look as if it came from Windows: it
    // and its neighbours would then read as code page 932.
    if (file.encoding() == FileEncoding::Utf8)
        return file.bodyStart() > 0 || !looksLikeCodePage932(line.constData(), line.size());
    if (file.encoding() != FileEncoding::Legacy)
        return true;
    return decodeLine(line.constData(), line.size(),
                      decideLegacyLine(line.constData(), line.size()))
        == text;
}

} // namespace

std::optional<QByteArray> encodeNewLine(const TextFile &file, QStringView text, bool forceUtf8)
{
    std::optional<QByteArray> bytes = encodeLine(text, writeCodec(file, forceUtf8));
    if (bytes && !readsBack(file, *bytes, text))
        return std::nullopt;
    return bytes;
}

std::optional<Splice> rewriteLineValue(const TextFile &file, const LineSpan &line, qsizetype equals,
                                       QStringView value, bool forceUtf8)
{
    const LineCodec codec = writeCodec(file, forceUtf8);
    const LineCodec lineCodec = file.codecOf(line);
    const qsizetype valueStart = line.start + (equals + 1) * file.unitSize();
    const qsizetype lineEnd = line.start + line.size;
    const QString keyPart = file.text(line.start, valueStart - line.start, lineCodec);
    if (lineCodec == codec) {
        const std::optional<QByteArray> bytes = encodeLine(value, codec);
        if (!bytes)
            return std::nullopt;
        const QByteArray whole = file.bytes().mid(line.start, valueStart - line.start) + *bytes;
        if (!readsBack(file, whole, keyPart + value.toString()))
            return std::nullopt;
        return Splice{valueStart, lineEnd, *bytes};
    }
    // A line of another encoding (a UTF-8 line in a code page 932 file) is
    // written whole in the file's encoding, so that it reads as one.
    const std::optional<QByteArray> bytes
        = encodeNewLine(file, keyPart + value.toString(), forceUtf8);
    if (!bytes)
        return std::nullopt;
    return Splice{line.start, lineEnd, *bytes};
}

ProfileEdit profileSetValues(const TextFile &file, const QString &section,
                             const QList<ProfileValue> &values, bool forceUtf8)
{
    ProfileEdit edit;
    const SectionScan scan = scanSection(file, section);
    const QByteArray eol = file.lineEnd();
    QByteArray added;
    for (const ProfileValue &v : values) {
        const QStringView want = trimProfileBlanks(v.name);
        const auto hit
            = std::find_if(scan.keys.cbegin(), scan.keys.cend(), [&](const SectionScan::Key &k) {
                  return profileNamesEqual(k.name, want);
              });
        if (hit != scan.keys.cend()) {
            const std::optional<Splice> s
                = rewriteLineValue(file, hit->line, hit->equals, v.value, forceUtf8);
            if (!s) {
                edit.needsUtf8 = true;
                return edit;
            }
            edit.splices.push_back(*s);
            continue;
        }
        const std::optional<QByteArray> line
            = encodeNewLine(file, QString(v.name + u'=' + v.value), forceUtf8);
        if (!line) {
            edit.needsUtf8 = true;
            return edit;
        }
        added += *line + eol;
    }
    if (added.isEmpty())
        return edit;
    if (scan.insertAt >= 0) {
        edit.splices.push_back(Splice{scan.insertAt, scan.insertAt,
                                      (scan.insertNeedsEol ? eol : QByteArray()) + added});
        return edit;
    }
    const std::optional<QByteArray> header
        = encodeNewLine(file, QString(u'[' + section + u']'), forceUtf8);
    if (!header) {
        edit.needsUtf8 = true;
        return edit;
    }
    const qsizetype end = file.bytes().size();
    // After a last line without a line end, the new section starts on a line
    // of its own.
    const QByteArray before = scan.lastLineLacksEol ? eol : QByteArray();
    edit.splices.push_back(Splice{end, end, before + *header + eol + added});
    return edit;
}

QString withoutTrailingSpaces(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

} // namespace zentora::store
