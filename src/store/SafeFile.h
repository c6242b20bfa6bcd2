#pragma once

#include "store/Profile.h"

#include <QByteArray>
#include <QString>

namespace zentora::store {

struct ReadResult {
    bool exists = false;   // false: there is no such file (not an error)
    bool ok = false;       // the whole file was read
    QByteArray data;
    QString error;         // why it could not be read
};

// Reads the whole file.
ReadResult ReadWholeFile(const QString &path);

// Replaces the file's contents so that a crash at any moment leaves either the
// old file or the new one: the data goes to a temporary file in the same
// folder, is flushed to disk and is renamed over the old file, whose
// permissions it takes. A symbolic link is followed, so the link stays. The
// folder is created when missing.
WriteResult WriteFileAtomically(const QString &path, const QByteArray &data);

// The settings path as the program holds it may end in a NUL; the file
// system's name stops there.
QString UpToNul(const QString &path);

} // namespace zentora::store
