#include "ui/EntryMarks.h"

#include "ui/TitleList.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace zentora::ui {

EntryMarks::EntryMarks(const store::Catalogue &catalogue, TitleListModel *model, QWidget *window,
                       QAbstractScrollArea *list)
    : QObject(window)
    , m_model(model)
    , m_window(window)
    , m_viewport(list->viewport())
    , m_check(new MissingFilesCheck([&catalogue] { return catalogue.paths(); }, this))
{
    connect(m_check, &MissingFilesCheck::checked, m_model, &TitleListModel::setMissingFiles);
    connect(m_model, &TitleListModel::entriesChanged, this, [this] {
        if (m_painted)
            m_check->request();
    });
    m_window->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

void EntryMarks::followStateFile(const QString &file)
{
    m_stateFile = file;
    m_stateRead = false;
    readStateFile();
}

void EntryMarks::readStateFile()
{
    if (m_stateFile.isEmpty())
        return;
    const std::optional<wallpaper::LastWallpaper> last = wallpaper::readLastWallpaper(m_stateFile);
    // Unchanged since the last reading: what this window set since stands.
    if (m_stateRead && last == m_lastRead)
        return;
    m_stateRead = true;
    m_lastRead = last;
    m_model->setCurrentWallpaper(last ? std::optional<QString>(last->path) : std::nullopt);
}

void EntryMarks::wallpaperSet(const QString &path)
{
    m_model->setCurrentWallpaper(path);
    // The file has just been read, so its mark goes now, whatever an earlier
    // check found; the others are checked again, as they may have moved too.
    if (!path.isEmpty())
        m_model->fileFound(path);
    if (m_painted)
        m_check->request();
}

void EntryMarks::setFailed()
{
    // A file may have gone since the last check.
    if (m_painted)
        m_check->request();
}

bool EntryMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport && event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // After this paint has reached the screen.
        QTimer::singleShot(0, m_check, &MissingFilesCheck::request);
    } else if (watched == m_window) {
        if (event->type() == QEvent::WindowDeactivate) {
            m_leftWindow = true;
        } else if (event->type() == QEvent::WindowActivate && m_leftWindow) {
            m_leftWindow = false;
            if (m_painted)
                m_check->request();
            readStateFile();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zentora::ui
