#include "store/FileSearch.h"

#include "store/EntryLine.h"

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

void forEachMissing(const PathSnapshot &paths, const std::atomic_bool &stop,
                    const std::function<void(const QString &path)> &onMissing)
{
    for (int i = 0; i < paths.size() && !stop.load(std::memory_order_relaxed); ++i) {
        const QString path = paths.path(i);
        if (!fileIsThere(path))
            onMissing(path);
    }
}

MissingPaths findMissing(const PathSnapshot &paths, const std::atomic_bool &stop)
{
    QList<quint64> hashes;
    forEachMissing(paths, stop,
                   [&](const QString &path) { hashes.append(MissingPaths::hashOf(path)); });
    return MissingPaths::fromHashes(std::move(hashes));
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

RelinkPlan planRelinks(const QStringList &missing, const QHash<QString, QStringList> &found,
                       const std::function<bool(const QString &path)> &registered)
{
    // Every pairing of a missing path with a found file of its name, the
    // closest fits first: an entry whose old folders match a file takes it
    // before one that merely shares the name, whatever their order.
    struct Pairing {
        qsizetype entry; // in `missing`
        QString file;
        int fit;
    };
    QList<Pairing> pairings;
    QSet<QString> seen;
    for (qsizetype i = 0; i < missing.size(); ++i) {
        const QString &old = missing[i];
        if (seen.contains(old))
            continue; // the same file in several entries: the first has it
        seen.insert(old);
        for (const QString &file : found.value(storedFileName(old).toLower())) {
            if (isStorablePath(file) && !registered(file))
                pairings.append({i, file, sharedPathTail(old, file)});
        }
    }
    std::stable_sort(pairings.begin(), pairings.end(), [](const Pairing &a, const Pairing &b) {
        if (a.fit != b.fit)
            return a.fit > b.fit;
        if (a.entry != b.entry)
            return a.entry < b.entry;
        if (a.file.size() != b.file.size())
            return a.file.size() < b.file.size();
        return a.file < b.file;
    });

    RelinkPlan plan;
    QSet<qsizetype> served;
    QSet<QString> taken;
    for (const Pairing &p : pairings) {
        if (served.contains(p.entry) || taken.contains(p.file))
            continue;
        served.insert(p.entry);
        taken.insert(p.file);
        plan.moves.append({missing[p.entry], p.file});
    }
    plan.stillMissing = int(missing.size() - plan.moves.size());
    return plan;
}

} // namespace zentora::store
