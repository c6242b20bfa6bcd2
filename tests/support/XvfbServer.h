#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private X server for one test: starts `Xvfb -displayfd` on a free display
// number at the given size and depth, waits until it is ready, and stops it
// when destroyed. -noreset keeps the server (and the root window's
// background) alive after the last client leaves.
//
// With `monitors`, Xorg's dummy driver stands in for Xvfb, one RandR output
// per monitor: Xvfb has a single output, which Qt 5 (Plasma) and mutter take
// as one screen whatever RandR monitors are defined on it, and its Xinerama
// puts every screen at the origin.
class XvfbServer final {
public:
    explicit XvfbServer(QSize size = QSize(1024, 768), int depth = 24,
                        const QList<QRect> &monitors = {});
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
    void startDummy(QSize size, int depth, const QList<QRect> &monitors);
    bool readDisplay(const QString &program);
    QString placeMonitors(QSize size, const QList<QRect> &monitors);

    std::unique_ptr<QTemporaryDir> m_config;
    QProcess m_process;
    QString m_display;
    QString m_error;
};
