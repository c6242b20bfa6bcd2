#include "store/FileSearch.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <sys/stat.h>

namespace zentora::store {

namespace {

QStringList components(const QString &path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p.split(u'/', Qt::SkipEmptyParts);
}

int sharedTail(const QStringList &a, const QStringList &b)
{
    int n = 0;
    while (n < a.size() && n < b.size()
           && a[a.size() - 1 - n].compare(b[b.size() - 1 - n], Qt::CaseInsensitive) == 0)
        ++n;
    return n;
}

} // namespace

int sharedPathTail(const QString &oldPath, const QString &candidate)
{
    return sharedTail(components(oldPath), components(candidate));
}

QSet<QString> missingFiles(const PathSnapshot &paths)
{
    QSet<QString> missing;
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths.path(i);
        if (!fileIsThere(path))
            missing.insert(path);
    }
    return missing;
}

bool fileIsThere(const QString &path)
{
    struct stat st { };
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0
        && S_ISREG(st.st_mode);
}

QString storedFileName(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QHash<QString, QStringList> findFilesByName(const QString &folder, const QSet<QString> &lowerNames,
                                            const std::atomic_bool *stop)
{
    QHash<QString, QStringList> found;
    if (lowerNames.isEmpty())
        return found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && !(stop && stop->load(std::memory_order_relaxed))) {
        const QString path = it.next();
        const QString lower = it.fileName().toLower();
        if (lowerNames.contains(lower) && it.fileInfo().isFile())
            found[lower].append(path);
    }
    return found;
}

std::optional<QString> bestRelinkTarget(const QString &oldPath, QStringList candidates)
{
    if (candidates.isEmpty())
        return std::nullopt;
    const QStringList old = components(oldPath);
    std::sort(candidates.begin(), candidates.end());
    std::stable_sort(candidates.begin(), candidates.end(), [&](const QString &a, const QString &b) {
        const int ta = sharedTail(old, components(a));
        const int tb = sharedTail(old, components(b));
        if (ta != tb)
            return ta > tb;
        return a.size() < b.size();
    });
    return candidates.first();
}

} // namespace zentora::store
