#include "store/ProfileDocument.h"

#include <algorithm>

namespace zentora::store {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);

struct ParsedLine {
    enum Kind { Blank, Header, Key, Other };
    Kind kind = Blank;
    QStringView name;     // header name or key name, trimmed
    qsizetype equals = -1;
};

ParsedLine Parse(QStringView text)
{
    ParsedLine p;
    const QStringView trimmed = TrimProfileBlanks(text);
    if (trimmed.isEmpty())
        return p;
    if (trimmed.front() == u'[') {
        const qsizetype close = trimmed.lastIndexOf(u']');
        if (close > 0) {
            p.kind = ParsedLine::Header;
            p.name = TrimProfileBlanks(trimmed.sliced(1, close - 1));
            return p;
        }
    }
    p.equals = text.indexOf(u'=');
    if (p.equals < 0) {
        p.kind = ParsedLine::Other;
        return p;
    }
    p.kind = ParsedLine::Key;
    p.name = TrimProfileBlanks(text.first(p.equals));
    return p;
}

// Splits at CR LF, LF or CR; a last line without an end gets an empty `eol`.
// `onLine` returns false to stop.
template <typename Array, typename OnLine>
void SplitLines(const Array &data, OnLine onLine)
{
    qsizetype start = 0;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = data.at(i);
        if (c != '\n' && c != '\r')
            continue;
        qsizetype eolLen = 1;
        if (c == '\r' && i + 1 < n && data.at(i + 1) == '\n')
            eolLen = 2;
        if (!onLine(start, i - start, eolLen))
            return;
        i += eolLen - 1;
        start = i + 1;
    }
    if (start < n)
        onLine(start, n - start, 0);
}

} // namespace

bool IsProfileBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r'
        || u == 0x1A;
}

QStringView TrimProfileBlanks(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsProfileBlank(text[b]))
        ++b;
    while (e > b && IsProfileBlank(text[e - 1]))
        --e;
    return text.sliced(b, e - b);
}

bool ProfileNamesEqual(QStringView a, QStringView b)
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

ProfileDocument ProfileDocument::fromBytes(const QByteArray &data)
{
    ProfileDocument doc;
    const DetectedEncoding detected = DetectEncoding(data);
    doc.m_encoding = detected.encoding;
    doc.m_bom = detected.byteOrderMark;
    const QByteArray body = doc.m_bom ? data.mid(kUtf8Mark.size()) : data;

    // CR and LF never occur inside a character in either encoding, and a bad
    // byte decodes to one U+FFFD, so the text splits into the same lines as
    // the bytes: decode once, then cut both.
    const QString text = Decode(body, doc.m_encoding);
    QList<QString> texts;
    SplitLines(text, [&](qsizetype s, qsizetype len, qsizetype) {
        texts.append(text.sliced(s, len));
        return true;
    });

    bool eolSeen = false;
    SplitLines(body, [&](qsizetype s, qsizetype len, qsizetype eolLen) {
        Line line;
        line.bytes = body.sliced(s, len);
        line.eol = body.sliced(s + len, eolLen);
        if (!eolSeen && eolLen > 0) {
            doc.m_eol = line.eol;
            eolSeen = true;
        }
        doc.m_lines.append(std::move(line));
        return true;
    });
    const bool aligned = texts.size() == doc.m_lines.size();
    for (qsizetype i = 0; i < doc.m_lines.size(); ++i) {
        Line &line = doc.m_lines[i];
        line.text = aligned ? texts.at(i) : Decode(line.bytes, doc.m_encoding);
    }
    return doc;
}

QByteArray ProfileDocument::toBytes() const
{
    qsizetype total = m_bom ? kUtf8Mark.size() : 0;
    for (const Line &l : m_lines)
        total += l.bytes.size() + l.eol.size();
    QByteArray out;
    out.reserve(total);
    if (m_bom)
        out.append(kUtf8Mark);
    for (const Line &l : m_lines) {
        out.append(l.bytes);
        out.append(l.eol);
    }
    return out;
}

ProfileDocument::KeyHit ProfileDocument::findKey(const QString &section, const QString &key) const
{
    const QStringView wantSection = TrimProfileBlanks(section);
    const QStringView wantKey = TrimProfileBlanks(key);
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const ParsedLine p = Parse(m_lines.at(i).text);
        if (p.kind == ParsedLine::Header)
            inSection = ProfileNamesEqual(p.name, wantSection);
        else if (inSection && p.kind == ParsedLine::Key && ProfileNamesEqual(p.name, wantKey))
            return {i, p.equals};
    }
    return {};
}

qsizetype ProfileDocument::insertionPoint(const QString &section) const
{
    const QStringView wantSection = TrimProfileBlanks(section);
    qsizetype lastFilled = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const ParsedLine p = Parse(m_lines.at(i).text);
        if (p.kind == ParsedLine::Header) {
            if (lastFilled >= 0)
                return lastFilled;  // the next header closes the section
            if (ProfileNamesEqual(p.name, wantSection))
                lastFilled = i;
        } else if (lastFilled >= 0 && p.kind != ParsedLine::Blank) {
            lastFilled = i;
        }
    }
    return lastFilled;
}

namespace {

QString ValueOfKeyLine(QStringView line, qsizetype equals)
{
    QStringView v = TrimProfileBlanks(line.sliced(equals + 1));
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.toString();
}

} // namespace

std::optional<QString> ProfileDocument::value(const QString &section, const QString &key) const
{
    const KeyHit hit = findKey(section, key);
    if (hit.line < 0)
        return std::nullopt;
    return ValueOfKeyLine(m_lines.at(hit.line).text, hit.equals);
}

std::optional<QString> LookUpProfileValue(QStringView text, QStringView section, QStringView key)
{
    const QStringView wantSection = TrimProfileBlanks(section);
    const QStringView wantKey = TrimProfileBlanks(key);
    bool inSection = false;
    std::optional<QString> found;
    // Stops at the first match: the System section usually comes first.
    SplitLines(text, [&](qsizetype s, qsizetype len, qsizetype) {
        const QStringView line = text.sliced(s, len);
        const ParsedLine p = Parse(line);
        if (p.kind == ParsedLine::Header)
            inSection = ProfileNamesEqual(p.name, wantSection);
        else if (inSection && p.kind == ParsedLine::Key && ProfileNamesEqual(p.name, wantKey))
            found = ValueOfKeyLine(line, p.equals);
        return !found;
    });
    return found;
}

QList<ProfileEntry> ProfileSectionValues(QStringView text, QStringView section)
{
    const QStringView wantSection = TrimProfileBlanks(section);
    QList<ProfileEntry> entries;
    bool inSection = false;
    SplitLines(text, [&](qsizetype s, qsizetype len, qsizetype) {
        const QStringView line = text.sliced(s, len);
        // Most lines of a large catalogue lie outside the section: only a
        // header can matter there.
        if (!inSection) {
            qsizetype i = 0;
            while (i < len && IsProfileBlank(line[i]))
                ++i;
            if (i == len || line[i] != u'[')
                return true;
        }
        const ParsedLine p = Parse(line);
        if (p.kind == ParsedLine::Header) {
            inSection = ProfileNamesEqual(p.name, wantSection);
        } else if (inSection && p.kind == ParsedLine::Key) {
            const bool seen = std::any_of(entries.cbegin(), entries.cend(), [&](const ProfileEntry &e) {
                return ProfileNamesEqual(e.name, p.name);
            });
            if (!seen)
                entries.append({p.name.toString(), ValueOfKeyLine(line, p.equals)});
        }
        return true;
    });
    return entries;
}

QString ProfileDocument::checkStorable(const QString &section, const QString &key,
                                       const QString &value)
{
    const auto hasBreak = [](const QString &s) {
        return s.contains(u'\r') || s.contains(u'\n');
    };
    if (hasBreak(section) || hasBreak(key) || hasBreak(value))
        return QStringLiteral("The text holds a line break.");
    if (key.contains(u'='))
        return QStringLiteral("The key holds \"=\".");
    const QStringView k = TrimProfileBlanks(key);
    if (!k.isEmpty() && k.front() == u'[')
        return QStringLiteral("The key starts with \"[\".");
    return QString();
}

void ProfileDocument::ensureEncodable(const QString &text)
{
    if (m_encoding == TextEncoding::Cp932 && !EncodeCp932(text))
        switchToUtf8();
}

ProfileDocument::Line ProfileDocument::makeLine(const QString &text) const
{
    return Line{Encode(text, m_encoding).value_or(text.toUtf8()), m_eol, text};
}

void ProfileDocument::switchToUtf8()
{
    // A character the file's code page cannot hold would otherwise be lost;
    // the file is UTF-8 from now on, which this program reads just as well.
    m_encoding = TextEncoding::Utf8;
    for (Line &l : m_lines)
        l.bytes = l.text.toUtf8();
}

void ProfileDocument::keepEncodingDetectable()
{
    // Removing the one byte sequence that was not UTF-8 could make a code page
    // 932 file look like UTF-8 to the next reader, which would then read its
    // other lines differently. Such a file is written as UTF-8 instead.
    if (m_encoding == TextEncoding::Cp932 && IsValidUtf8(toBytes()))
        switchToUtf8();
}

void ProfileDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    setValueKeepingEncoding(section, key, value);
    keepEncodingDetectable();
}

void ProfileDocument::setValueKeepingEncoding(const QString &section, const QString &key,
                                              const QString &value)
{
    // Decide the encoding before any line is made, so that all lines agree.
    ensureEncodable(section + key + value);
    const KeyHit hit = findKey(section, key);
    if (hit.line >= 0) {
        const QByteArray encoded = Encode(value, m_encoding).value_or(value.toUtf8());
        Line &line = m_lines[hit.line];
        // "=" is never part of a double-byte character, so the first "=" byte
        // is the first "=" of the text: the key's own spelling stays.
        const qsizetype eqByte = line.bytes.indexOf('=');
        line.bytes = line.bytes.first(eqByte + 1) + encoded;
        line.text = line.text.first(hit.equals + 1) + value;
        return;
    }

    const QString keyLine = key + u'=' + value;
    const qsizetype after = insertionPoint(section);
    if (after >= 0) {
        Line added = makeLine(keyLine);
        if (m_lines[after].eol.isEmpty())
            m_lines[after].eol = m_eol;
        m_lines.insert(after + 1, std::move(added));
        return;
    }

    Line header = makeLine(u'[' + section + u']');
    Line added = makeLine(keyLine);
    if (!m_lines.isEmpty() && m_lines.last().eol.isEmpty())
        m_lines.last().eol = m_eol;
    m_lines.append(std::move(header));
    m_lines.append(std::move(added));
}

bool ProfileDocument::removeKey(const QString &section, const QString &key)
{
    const KeyHit hit = findKey(section, key);
    if (hit.line < 0)
        return false;
    m_lines.removeAt(hit.line);
    keepEncodingDetectable();
    return true;
}

} // namespace zentora::store
