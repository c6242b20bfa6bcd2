#pragma once

#include "store/Placement.h"
#include "store/TextCodec.h"

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zentora::store {

namespace keylines {
struct Needle;
}

// What the command line reads for one file: the entry's value as the profile
// read gives it (the first line of the first [BitMapDB] section whose key is
// the file's, letter case and blanks around the key aside; the value
// trimmed, cut at a NUL and to 253 bytes), and the position digit taken from
// it the way the old program took it.
struct [[nodiscard]] KeyedEntry {
    bool registered = false; // a line with a value was found
    int position = 0; // the digit; 0 (ask) when there is none
    std::optional<Placement> placement() const { return placementFromDigit(position); }
};

// Reads the entry of `path` from a settings file fed in pieces as they are
// read, so that a large file is never held whole: only the line a piece cuts
// waits for its rest. Only the file's headers and the lines that hold the
// key's bytes are looked at, so a catalogue of any size costs one pass at
// memory speed. A line whose fourth field names another file (one that
// differs only in letter case) is that file's entry.
class KeyedEntryReader final {
public:
    explicit KeyedEntryReader(const QString &path);
    ~KeyedEntryReader();
    KeyedEntryReader(const KeyedEntryReader &) = delete;
    KeyedEntryReader &operator=(const KeyedEntryReader &) = delete;

    // The next bytes of the file; false once the answer is known.
    bool feed(QByteArrayView bytes);
    // The answer, after the file's last bytes.
    KeyedEntry finish();

private:
    enum class State { Start, Utf16, Before, Inside, Done };
    bool feedLines(QByteArrayView bytes);
    bool scanBlock(QByteArrayView block);

    QString m_path;
    State m_state = State::Start;
    QByteArray m_pending; // a line still cut, or the first bytes, or a UTF-16 file
    qsizetype m_bodyStart = 0; // in the next block: after a byte-order mark
    std::vector<keylines::Needle> m_needles; // the key in each form and encoding
    KeyedEntry m_entry;
};

// The position digit of a value: the character after the second ",", else
// after the last ",", else the first character; 0 when it is no digit.
int positionOfValue(QByteArrayView value);

} // namespace zentora::store
