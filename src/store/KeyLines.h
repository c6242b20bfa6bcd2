#pragma once

// The entry line of one file, found in a settings file's bytes: the pieces
// the command line's readers share (KeyedEntry.h, KeyedEntryFile.h).

#include "store/KeyScan.h"
#include "store/KeyedEntry.h"
#include "store/TextCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace zentora::store::keylines {

// The profile read's buffer of 254 holds 253 bytes and the NUL.
inline constexpr qsizetype kValueBytes = 253;

// The key in one of the forms its line may be written in.
struct Needle {
    QString key;
    QByteArray bytes;
    LineCodec codec;
};

// The key as the program writes it (with "%", "," and "=" escaped) and as
// the old program wrote it (the path in lower case), each in UTF-8 and,
// where it may be, in code page 932. A key with "=" can never be read.
std::vector<Needle> needlesFor(const QString &path, bool mayBeCp932);

// The value, as the profile read gives it before its cut, of the line that a
// hit of `needle` at `hit` stands in, when that line is the entry of `path`:
// only blanks before the key and between it and the "=", the key equal as
// the profile functions compare names, and its real path `path`.
std::optional<QByteArrayView> entryValueAt(const keyscan::Scanner &scan, qsizetype hit,
                                           const Needle &needle, const QString &path);

// What the command line takes from a value cut as the profile read cuts it.
KeyedEntry entryOfValue(QByteArrayView value);

// The first entry line of `path` in [from, to) of whole lines, sections
// aside: where its hit is, and its value uncut.
class EntryLineSearch {
public:
    EntryLineSearch(const QString &path, std::vector<Needle> needles);
    struct Hit {
        qsizetype at = 0;
        QByteArrayView value;
    };
    std::optional<Hit> first(const keyscan::Scanner &scan, qsizetype from, qsizetype to) const;

private:
    QString m_path;
    std::vector<Needle> m_needles;
    std::vector<keyscan::FoldedSearch> m_searches;
};

} // namespace zentora::store::keylines
