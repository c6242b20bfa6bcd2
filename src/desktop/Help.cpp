#include "desktop/Help.h"

#include "desktop/HelpViewer.h"
#include "desktop/Logging.h"
#include "desktop/StayOnTop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace zentora::desktop {

namespace {

// The part of `window`'s screen that panels leave free.
QRect workArea(const QWidget *window)
{
    QScreen *screen
        = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// What the manager adds around a window: the main window's frame once it has
// one, else a caption bar's worth.
QMargins frameAround(const QWidget *window)
{
    if (window && window->isVisible() && window->windowHandle()) {
        const QMargins m = window->windowHandle()->frameMargins();
        if (!m.isNull())
            return m;
    }
    return QMargins(4, 32, 4, 4);
}

// Keeps the viewer's frame, once the manager has drawn it, wholly inside the
// work area: its buttons stay reachable whatever the screen and its scale.
void keepInside(QWidget *viewer)
{
    auto *timer = new QTimer(viewer);
    timer->setInterval(20);
    auto tries = std::make_shared<int>(150);
    QObject::connect(timer, &QTimer::timeout, viewer, [viewer, timer, tries] {
        QWindow *handle = viewer->windowHandle();
        const QRect area = workArea(viewer);
        if (handle && viewer->isVisible() && !area.isEmpty()
            && handle->frameGeometry() != handle->geometry()) {
            const QRect frame = handle->frameGeometry();
            if (!area.contains(frame)) {
                const QMargins m = handle->frameMargins();
                viewer->resize(qMin(viewer->width(), area.width() - m.left() - m.right()),
                               qMin(viewer->height(), area.height() - m.top() - m.bottom()));
                const QSize outer = viewer->size().grownBy(m);
                handle->setFramePosition(
                    QPoint(qBound(area.left(), frame.left(), area.right() + 1 - outer.width()),
                           qBound(area.top(), frame.top(), area.bottom() + 1 - outer.height())));
            }
        }
        if (--*tries <= 0 || !viewer->isVisible())
            timer->deleteLater();
    });
    timer->start();
}

} // namespace

Help::Help(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

Help::~Help()
{
    delete m_viewer.data();
}

HelpViewer *Help::viewer() const
{
    return m_viewer;
}

HelpViewer *Help::ensureViewer()
{
    if (!m_viewer) {
        // A window of its own, so that it can be moved behind the program.
        m_viewer = new HelpViewer;
        m_viewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    return m_viewer;
}

void Help::bringUp()
{
    const bool first = !m_viewer->isVisible();
    if (first) {
        // Fitted to the work area before it is shown, where the main window's
        // screen is; at a large scale the design's size may be taller.
        const QRect area = workArea(m_window);
        const QMargins m = frameAround(m_window);
        if (!area.isEmpty()) {
            m_viewer->resize(qMin(m_viewer->width(), area.width() - m.left() - m.right()),
                             qMin(m_viewer->height(), area.height() - m.top() - m.bottom()));
            const QSize outer = m_viewer->size().grownBy(m);
            m_viewer->move(area.left() + (area.width() - outer.width()) / 2,
                           area.top() + (area.height() - outer.height()) / 2);
        }
    }
    followStaysOnTop();
    m_viewer->showNormal();
    m_viewer->raise();
    m_viewer->activateWindow();
    if (first)
        keepInside(m_viewer);
}

void Help::followStaysOnTop()
{
    if (m_viewer && m_window)
        setStaysOnTop(m_viewer, m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

bool Help::showContents(const QString &file)
{
    const bool existed = m_viewer;
    if (!ensureViewer()->openFile(file)) {
        qCWarning(lcDesktop) << "the help document cannot be read:" << file;
        if (!existed)
            delete m_viewer.data();
        return false;
    }
    bringUp();
    return true;
}

void Help::showUsage()
{
    ensureViewer()->openUsage();
    bringUp();
}

void Help::close()
{
    if (m_viewer)
        m_viewer->close();
}

} // namespace zentora::desktop
