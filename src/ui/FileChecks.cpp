#include "ui/FileChecks.h"

#include "store/FileSearch.h"
#include "ui/Detached.h"

#include <QSet>

namespace zentora::ui {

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
    if (isRunning()) {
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
        const store::MissingPaths missing = store::findMissing(paths, *stop);
        if (!*stop)
            back->post([this, missing] { done(missing); });
    });
}

void MissingFilesCheck::done(const store::MissingPaths &missing)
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
    store::forEachMissing(paths, stop, [&](const QString &path) {
        result.missing.append(path);
        names.insert(store::storedFileName(path).toLower());
    });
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

} // namespace zentora::ui
