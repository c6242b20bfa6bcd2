#pragma once

#include "store/TextFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace zentora::store {

// The classic "[section]" / "key=value" layout, read and written with the
// behaviour of the Windows profile functions: headers and names trimmed and
// matched without regard to ASCII case, the first of equal keys winning, a
// value trimmed and stripped of one pair of outer quotes.

// A key and its value in the order a section holds them.
struct ProfileValue {
    QString name;
    QString value;
};

// Profile-function whitespace: tab, LF, VT, FF, CR, space and ^Z.
bool isProfileBlank(char16_t c);
QStringView trimProfileBlanks(QStringView text);
// Names match without regard to the case of ASCII letters; other characters
// must be equal.
bool profileNamesEqual(QStringView a, QStringView b);

// What a line is to the profile functions.
struct ProfileLine {
    enum Kind { Blank, Header, Key, Other };
    Kind kind = Blank;
    QStringView name; // the header's or key's name, trimmed
    qsizetype equals = -1; // the key line's first "="
};
ProfileLine parseProfileLine(QStringView line);
// The value of a key line, up to a NUL, trimmed and without one pair of
// outer quotes.
QString profileValueOf(QStringView line, qsizetype equals);

// The integer rule of GetPrivateProfileInt: blanks, an optional sign, decimal
// digits up to the first other character, 32-bit wrap-around; no digit gives 0.
int parseProfileInt(QStringView text);

// Reads one section's keys from a file's lines as they are fed in order,
// decoding only headers and the lines of that section.
class ProfileSectionReader final {
public:
    explicit ProfileSectionReader(QString section);
    void feed(const TextFile &file, const LineSpan &line);
    // Every key once, as a lookup of it answers.
    const QList<ProfileValue> &values() const { return m_values; }

private:
    QString m_section;
    bool m_inSection = false;
    bool m_done = false; // past the first section of the name
    QList<ProfileValue> m_values;
    QSet<QString> m_seen; // the names folded, so a long section reads in linear time
};

QList<ProfileValue> profileSectionValues(const TextFile &file, const QString &section);
// The value of `key` among a section's values, as a lookup of it answers;
// nullopt when the key is missing.
std::optional<QString> findProfileValue(const QList<ProfileValue> &values, QStringView key);

// Why a name or value cannot be stored, or empty when it can: a line break
// would tear the line, and "=" in a key or "[" before it would change what
// the line means when read back.
QString checkStorable(const QString &section, const QString &key, const QString &value);

// A change of a file as byte splices, or why it cannot be made as asked.
struct ProfileEdit {
    std::vector<Splice> splices;
    bool needsUtf8 = false; // a code page 932 file cannot hold the new text
};

// Sets keys of `section` as WritePrivateProfileString does, all at once: a
// key's value replaced in its line, a missing key added after the section's
// last filled line, a missing section added at the end of the file. Every
// other byte stays. New lines take the file's first line end. `forceUtf8`
// writes changed lines as UTF-8 (a file converted on the user's word).
ProfileEdit profileSetValues(const TextFile &file, const QString &section,
                             const QList<ProfileValue> &values, bool forceUtf8 = false);

// The splice that replaces everything after a line's first "=" (at code
// unit `equals`) by `value`, in the file's encoding, keeping the key's bytes
// when the line is in that encoding already. nullopt: a code page 932 file
// cannot hold it.
std::optional<Splice> rewriteLineValue(const TextFile &file, const LineSpan &line, qsizetype equals,
                                       QStringView value, bool forceUtf8);
// Text as a new line of `file`, in its encoding (nullopt as above).
std::optional<QByteArray> encodeNewLine(const TextFile &file, QStringView text, bool forceUtf8);

// The first code unit of a line that is not a blank (its length when none).
qsizetype firstNonBlank(const TextFile &file, const LineSpan &line);

// The text without its trailing ASCII spaces (leading ones stay): how typed
// titles and comments and the values read from the file are tidied.
QString withoutTrailingSpaces(QString text);

} // namespace zentora::store
