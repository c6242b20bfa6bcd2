#include "ui/FileChecks.h"

#include "store/EntryLine.h"
#include "store/FileSearch.h"
#include "ui/Detached.h"

#include <QSet>

#include <algorithm>

namespace zentora::ui {

MissingPaths MissingPaths::fromHashes(QList<quint64> hashes)
{
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    MissingPaths missing;
    missing.m_hashes = std::move(hashes);
    return missing;
}

MissingPaths MissingPaths::of(const QStringList &paths)
{
    QList<quint64> hashes;
    hashes.reserve(paths.size());
    for (const QString &p : paths)
        hashes.append(hashOf(p));
    return fromHashes(std::move(hashes));
}

quint64 MissingPaths::hashOf(QStringView path)
{
    // FNV-1a over the UTF-16 units: 64 bits on every platform, where
    // qHash gives only 32 on some.
    quint64 h = 14695981039346656037ull;
    for (const QChar c : path) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

bool MissingPaths::contains(QStringView path) const
{
    return !m_hashes.isEmpty()
        && std::binary_search(m_hashes.cbegin(), m_hashes.cend(), hashOf(path));
}

MissingPaths findMissing(const store::PathSnapshot &paths, const std::atomic_bool &stop)
{
    QList<quint64> hashes;
    for (int i = 0; i < paths.size() && !stop.load(std::memory_order_relaxed); ++i) {
        const QString path = paths.path(i);
        if (!store::fileIsThere(path))
            hashes.append(MissingPaths::hashOf(path));
    }
    return MissingPaths::fromHashes(std::move(hashes));
}

MissingFilesCheck::MissingFilesCheck(Snapshot snapshot, QObject *parent)
    : QObject(parent)
    , m_snapshot(std::move(snapshot))
    , m_return(std::make_shared<DetachedReturn>(this))
{
}

MissingFilesCheck::~MissingFilesCheck()
{
    if (m_stop)
        *m_stop = true;
    m_return->cut();
}

void MissingFilesCheck::request()
{
    if (m_running) {
        m_again = true;
        return;
    }
    start();
}

void MissingFilesCheck::start()
{
    m_again = false;
    m_running = true;
    m_stop = std::make_shared<std::atomic_bool>(false);
    runDetached([this, paths = m_snapshot(), stop = m_stop, back = m_return] {
        const MissingPaths missing = findMissing(paths, *stop);
        if (!*stop)
            back->post([this, missing] { done(missing); });
    });
}

void MissingFilesCheck::done(const MissingPaths &missing)
{
    m_running = false;
    // A change made while this check ran is checked at once; this result
    // stands until that one comes.
    if (m_again)
        start();
    emit checked(missing);
}

namespace {

FolderSearch::Result walkForMissing(const store::PathSnapshot &paths, const QString &folder,
                                    const std::atomic_bool &stop)
{
    FolderSearch::Result result;
    QSet<QString> names;
    for (int i = 0; i < paths.size() && !stop.load(std::memory_order_relaxed); ++i) {
        const QString path = paths.path(i);
        if (store::fileIsThere(path))
            continue;
        result.missing.append(path);
        names.insert(store::storedFileName(path).toLower());
    }
    names.remove(QString());
    if (!stop)
        result.found = store::findFilesByName(folder, names, &stop);
    return result;
}

} // namespace

FolderSearch::FolderSearch(store::PathSnapshot paths, QString folder, QObject *parent)
    : QObject(parent)
    , m_return(std::make_shared<DetachedReturn>(this))
    , m_stop(std::make_shared<std::atomic_bool>(false))
{
    runDetached([this, paths = std::move(paths), folder = std::move(folder), stop = m_stop,
                 back = m_return] {
        Result result = walkForMissing(paths, folder, *stop);
        if (*stop)
            return;
        back->post([this, result = std::move(result)] {
            m_result = result;
            m_done = true;
            emit done();
        });
    });
}

FolderSearch::~FolderSearch()
{
    *m_stop = true;
    m_return->cut();
}

void FolderSearch::stop()
{
    *m_stop = true;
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
        for (const QString &file : found.value(store::storedFileName(old).toLower())) {
            if (store::isStorablePath(file) && !registered(file))
                pairings.append({i, file, store::sharedPathTail(old, file)});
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

} // namespace zentora::ui
