#pragma once

#include <QString>

namespace zentora::store {

// Outcome of a change to a file on disk. `error` is the system's reason in
// words a user can be shown (for example "Permission denied"), empty on success.
struct WriteResult {
    bool ok = true;
    QString error;
    explicit operator bool() const { return ok; }
};

// Keyed access to a settings file in the classic "[section]" / "key=value"
// layout, with the behaviour of the Windows profile functions. Every call
// opens, reads or rewrites, and closes the file; nothing is cached.
//
// Reading decodes the whole file first (UTF-8, or code page 932 for files from
// the program's Windows days) and parses text, never bytes. Writing keeps every
// byte that the change has no reason to touch, the file's encoding, byte-order
// mark and line ends, and replaces the file atomically.

// Reads a text value. `bufferSize` counts like the Windows buffer: at most
// bufferSize - 1 characters come back. A missing file, section or key gives
// `defaultValue` with its trailing blanks removed.
QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, int bufferSize,
                                const QString &file);

// Reads an integer value: leading blanks, optional sign, decimal digits up to
// the first other character; no digit gives 0; missing gives `defaultValue`.
int GetPrivateProfileInt(const QString &section, const QString &key,
                         int defaultValue, const QString &file);

// Sets `key` in `section` to `value`: replaced in place, or added to the end of
// its section, or added with a new section at the end of the file; creates the
// file and its folder when missing.
WriteResult WritePrivateProfileString(const QString &section, const QString &key,
                                      const QString &value, const QString &file);

// Removes the whole line of `key` in `section`; nothing else changes. A key
// that is not there is success with the file untouched.
WriteResult DelProfileEntry(const QString &section, const QString &key,
                            const QString &file);

// The text without its trailing ASCII spaces (leading ones stay): how typed
// titles and comments and the values read from the file are tidied.
QString WithoutTrailingSpaces(QString text);

} // namespace zentora::store

namespace zentora::store {

// The integer rule of GetPrivateProfileInt applied to a value already read.
int ParseProfileInt(QStringView text);

// The two reads over the decoded text of a file (see DecodeSettingsBytes);
// an empty text is a missing file.
QString ProfileStringFromText(const QString &text, const QString &section, const QString &key,
                              const QString &defaultValue, int bufferSize);
int ProfileIntFromText(const QString &text, const QString &section, const QString &key,
                       int defaultValue);

// The text without its trailing ASCII spaces (leading ones stay): how typed
// titles and comments and the values read from the file are tidied.
QString WithoutTrailingSpaces(QString text);

} // namespace zentora::store
