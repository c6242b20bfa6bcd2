#pragma once

#include "store/Profile.h"

#include <QByteArray>
#include <QString>

namespace zentora::store {

// The whole content of a file, or why it could not be had.
struct ReadResult {
    enum Status { Ok, Missing, Failed };
    Status status = Missing;
    QByteArray bytes;
    QString error;   // the system's reason when Failed
};
ReadResult ReadWholeFile(const QString &path);

// Replaces the file's content all at once: the bytes go to a new file in the
// same folder, reach the disk, and are renamed over the old file, so a crash
// at any moment leaves either the old content or the new one. The old file's
// permissions are kept; a new file gets the usual ones (umask applied), and
// its folder is created when missing. A symbolic link is followed, so the
// link itself stays.
WriteResult ReplaceFileContent(const QString &path, const QByteArray &bytes);

} // namespace zentora::store
