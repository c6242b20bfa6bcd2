#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <functional>

namespace zentora::store {

// The whole lines of the open file `fd`, read by `parts` threads at once,
// each over its own part of [bodyStart, end of file) and `chunk` bytes a
// read: a line belongs to the part its first byte lies in, and ends at "\n"
// or "\r" (the file's last may end without). `onLines(part, offset, lines)`
// runs on the part's own thread with whole lines in file order within the
// part; `offset` is where they start in the file. Gives why it failed, or
// nothing. A file is never mapped: one cut short by another program while
// it is read would kill the process.
// Where the first line end ("\n" or "\r") at or after `from` lies, and
// where the last one lies; -1 for none.
[[nodiscard]] qsizetype lineEndFrom(QByteArrayView bytes, qsizetype from);
[[nodiscard]] qsizetype lastLineEnd(QByteArrayView bytes);

using LinesOfPart = std::function<void(size_t part, qsizetype offset, QByteArrayView lines)>;
[[nodiscard]] QString readLinesInParts(int fd, qsizetype bodyStart, size_t parts, qsizetype chunk,
                                       const LinesOfPart &onLines);

} // namespace zentora::store
