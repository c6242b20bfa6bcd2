#pragma once

#include "store/TextCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace zentora::store {

// A settings file held in memory as its lines, each with its original bytes,
// its line end and its decoded text. Lookups parse the text; a change encodes
// only the line it touches, so every other byte of the file comes back out of
// toBytes() exactly as it went in.
class ProfileDocument {
public:
    ProfileDocument() = default;  // a new, empty file: UTF-8, LF
    static ProfileDocument fromBytes(const QByteArray &data);
    QByteArray toBytes() const;

    TextEncoding encoding() const { return m_encoding; }
    bool hasByteOrderMark() const { return m_bom; }
    QByteArray lineEnd() const { return m_eol; }  // used for lines this class adds

    // The value of the first `key` in `section`: the text after the first "="
    // with blanks around it and one pair of matching outer quotes removed.
    // Empty optional when the section or key is missing.
    std::optional<QString> value(const QString &section, const QString &key) const;

    // Why a name or value cannot be stored, or empty when it can: a line break
    // would tear the line, and "=" in a key or "[" before it would change what
    // the line means when read back.
    static QString checkStorable(const QString &section, const QString &key,
                                 const QString &value);

    // Sets the value as WritePrivateProfileString does. Precondition:
    // checkStorable() returned empty. When the file's encoding cannot hold the
    // new text, the whole file is re-encoded as UTF-8.
    void setValue(const QString &section, const QString &key, const QString &value);
    // Removes the whole line of the first `key` in `section`; false when absent.
    bool removeKey(const QString &section, const QString &key);

private:
    struct Line {
        QByteArray bytes;  // without the line end
        QByteArray eol;    // "\r\n", "\n", "\r" or "" for a last line without one
        QString text;
    };
    struct KeyHit {
        qsizetype line = -1;
        qsizetype equals = -1;  // index of the first "=" in the line's text
    };

    KeyHit findKey(const QString &section, const QString &key) const;
    qsizetype insertionPoint(const QString &section) const;  // -1: no such section
    Line makeLine(const QString &text) const;
    void ensureEncodable(const QString &text);
    void switchToUtf8();
    void keepEncodingDetectable();
    void setValueKeepingEncoding(const QString &section, const QString &key, const QString &value);

    QList<Line> m_lines;
    TextEncoding m_encoding = TextEncoding::Utf8;
    bool m_bom = false;
    QByteArray m_eol = "\n";
};

// The same lookup as ProfileDocument::value() over decoded text, without
// building the document: what every read uses.
std::optional<QString> LookUpProfileValue(QStringView text, QStringView section, QStringView key);

// Every key of a section as LookUpProfileValue would answer it (the first of
// equal keys wins), in one pass over the text.
struct ProfileEntry {
    QString name;
    QString value;
};
QList<ProfileEntry> ProfileSectionValues(QStringView text, QStringView section);

// Profile-function whitespace: tab, LF, VT, FF, CR, space and ^Z.
bool IsProfileBlank(QChar c);
QStringView TrimProfileBlanks(QStringView text);
// Names match without regard to the case of ASCII letters; other characters
// must be equal.
bool ProfileNamesEqual(QStringView a, QStringView b);

} // namespace zentora::store
