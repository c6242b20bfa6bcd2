#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace zentora::store {

// A settings file larger than this is refused, never read.
inline constexpr qint64 kMaxSettingsBytes = 256ll * 1024 * 1024;

// Why a file over kMaxSettingsBytes is not read.
QString tooLargeText();

struct ReadResult {
    bool exists = false; // false: there is no such file (not an error)
    bool ok = false; // the whole file was read
    QByteArray data;
    QString error; // why it could not be read
};

// Reads a whole settings file. Only a regular file is read (a FIFO or a device
// in its place is refused without blocking), and only up to kMaxSettingsBytes.
ReadResult readSettingsFile(const QString &path);
// The same file read in pieces, each handed to `onPiece` (which returns false
// to stop) and then forgotten; the result holds no data.
ReadResult readSettingsFileInPieces(const QString &path,
                                    const std::function<bool(QByteArrayView)> &onPiece);

// The settings file opened for reading as the reads above open it (a regular
// file within the bound, never blocking); -1 when not, with `r` saying why
// (or that there is no file). Its size in `size`.
[[nodiscard]] int openSettingsFileForReading(const QString &path, ReadResult &r, qsizetype &size);

// Whether the settings file holds exactly `bytes`, compared a piece at a time.
std::optional<bool> settingsFileHolds(const QString &path, const QByteArray &bytes);

} // namespace zentora::store
