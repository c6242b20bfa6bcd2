#include "store/FileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace zentora::store {

QString finalTarget(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        // A dangling link: write where it points, so the link stays a link.
        return info.symLinkTarget();
    }
    return info.absoluteFilePath();
}

// mkpath does not say why it failed: repeat the first step that failed to
// learn the system's reason.
int makePathError(const QString &folder)
{
    QString existing = folder;
    QString child;
    while (!QFileInfo::exists(existing)) {
        child = existing;
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            break;
        existing = parent;
    }
    if (!QFileInfo(existing).isDir())
        return ENOTDIR;
    if (child.isEmpty() || ::mkdir(QFile::encodeName(child).constData(), 0777) == 0)
        return EIO;
    return errno;
}

} // namespace zentora::store
