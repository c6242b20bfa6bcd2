#pragma once

#include <QImage>
#include <QProcess>
#include <QSize>
#include <QString>

// A private X server for one test: starts `Xvfb -displayfd` on a free display
// number at the given size and depth, waits until it is ready, and stops it
// when destroyed. -noreset keeps the server (and the root window's
// background) alive after the last client leaves.
class XvfbServer final {
public:
    explicit XvfbServer(QSize size = QSize(1024, 768), int depth = 24);
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; } // e.g. ":3"
    QString errorString() const { return m_error; }
    qint64 processId() const { return m_process.processId(); }

    // What the root window shows now, read back with GetImage.
    QImage grabRoot() const;

private:
    QProcess m_process;
    QString m_display;
    QString m_error;
};
