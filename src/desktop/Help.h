#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace zentora::desktop {

class HelpViewer;

// The help of one window: one viewer, made when it is first asked for and
// gone with the window (or when the user closes it).
class Help final : public QObject {
    Q_OBJECT
public:
    explicit Help(QWidget *window);
    ~Help() override;

    // Shows the help document's first page; false, and no empty viewer left
    // behind, when the document cannot be read.
    bool showContents(const QString &file);
    // Shows the page on using the viewer.
    void showUsage();
    // Closes the viewer, if one is open.
    void close();
    // The window was set to stay on top of the others, or back: the help
    // follows, so that it never opens, or stays, under it.
    void followStaysOnTop();

    [[nodiscard]] HelpViewer *viewer() const;

private:
    HelpViewer *ensureViewer();
    void bringUp();

    QWidget *m_window;
    QPointer<HelpViewer> m_viewer;
};

} // namespace zentora::desktop
