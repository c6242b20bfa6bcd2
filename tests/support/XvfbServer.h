#pragma once

#include <QImage>
#include <QProcess>
#include <QSize>
#include <QString>

// A private X server for one test: starts `Xvfb -displayfd` on a free display
// number at the given size and depth, waits until it is ready, and stops it
// when destroyed. -noreset keeps the server (and the root window's
// background) alive after the last client leaves.
class XvfbServer {
public:
    explicit XvfbServer(QSize size = QSize(1024, 768), int depth = 24);
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    bool isRunning() const { return !display_.isEmpty(); }
    QString display() const { return display_; }    // e.g. ":3"
    QString errorString() const { return error_; }

    // What the root window shows now, read back with GetImage.
    QImage grabRoot() const;

private:
    QProcess process_;
    QString display_;
    QString error_;
};
