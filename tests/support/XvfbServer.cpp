#include "XvfbServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

XvfbServer::XvfbServer(QSize size, int depth, const QList<QRect> &monitors)
{
    m_process.setStandardInputFile(QProcess::nullDevice());
    if (!monitors.isEmpty()) {
        startDummy(size, depth, monitors);
        return;
    }
    const QString screen
        = QStringLiteral("%1x%2x%3").arg(size.width()).arg(size.height()).arg(depth);
    // Xvfb writes the display number it chose to the -displayfd descriptor
    // once it accepts connections; fd 1 is our stdout pipe.
    m_process.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), screen, QStringLiteral("-noreset"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    readDisplay(QStringLiteral("Xvfb"));
}

bool XvfbServer::readDisplay(const QString &program)
{
    if (!m_process.waitForStarted(5000)) {
        m_error = program + QStringLiteral(" did not start: ") + m_process.errorString();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    while (!out.contains('\n') && timer.elapsed() < 15000
           && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
    }
    if (!out.contains('\n')) {
        m_error = program + QStringLiteral(" did not report a display: ")
            + QString::fromLocal8Bit(m_process.readAllStandardError());
        m_process.kill();
        m_process.waitForFinished(3000);
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(out.left(out.indexOf('\n')).trimmed());
    return true;
}

void XvfbServer::startDummy(QSize size, int depth, const QList<QRect> &monitors)
{
    m_config = std::make_unique<QTemporaryDir>();
    QFile config(m_config->filePath(QStringLiteral("xorg.conf")));
    if (!m_config->isValid() || !config.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("no folder for Xorg's configuration");
        return;
    }
    // No input devices, no other configuration: the dummy screen alone.
    config.write(QStringLiteral("Section \"ServerFlags\"\n"
                                "  Option \"AutoAddDevices\" \"false\"\n"
                                "  Option \"AutoEnableDevices\" \"false\"\n"
                                "  Option \"DontVTSwitch\" \"true\"\n"
                                "EndSection\n"
                                "Section \"Device\"\n  Identifier \"d\"\n  Driver \"dummy\"\n"
                                "  VideoRam 256000\nEndSection\n"
                                "Section \"Monitor\"\n  Identifier \"m\"\n"
                                "  HorizSync 5.0-1000.0\n  VertRefresh 5.0-200.0\nEndSection\n"
                                "Section \"Screen\"\n  Identifier \"s\"\n  Device \"d\"\n"
                                "  Monitor \"m\"\n  DefaultDepth %1\n"
                                "  SubSection \"Display\"\n    Depth %1\n    Virtual %2 %3\n"
                                "  EndSubSection\nEndSection\n")
                     .arg(depth)
                     .arg(size.width())
                     .arg(size.height())
                     .toUtf8());
    config.close();
    QDir().mkpath(m_config->filePath(QStringLiteral("conf.d")));
    m_process.start(QStringLiteral("Xorg"),
                    {QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     QStringLiteral("-config"), config.fileName(), QStringLiteral("-configdir"),
                     m_config->filePath(QStringLiteral("conf.d")), QStringLiteral("-logfile"),
                     m_config->filePath(QStringLiteral("Xorg.log")), QStringLiteral("-displayfd"),
                     QStringLiteral("1")});
    if (readDisplay(QStringLiteral("Xorg")))
        m_error = placeMonitors(size, monitors);
    if (!m_error.isEmpty())
        m_display.clear();
}

// One output per monitor, each with a mode of the monitor's size, where the
// monitor is.
QString XvfbServer::placeMonitors(QSize size, const QList<QRect> &monitors)
{
    const auto xrandr = [&](const QStringList &arguments) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xrandr"), arguments);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit
            && p.exitCode() == 0;
    };
    QStringList place{QStringLiteral("--fb"),
                      QStringLiteral("%1x%2").arg(size.width()).arg(size.height())};
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect m = monitors.at(i);
        const QString mode = QStringLiteral("zentora-%1").arg(i);
        // Blanking as a CVT mode has it, at 60 Hz.
        const int hTotal = m.width() + 160;
        const int vTotal = m.height() + 20;
        const QString clock = QString::number(double(hTotal) * vTotal * 60 / 1e6, 'f', 2);
        const QStringList line{mode,
                               clock,
                               QString::number(m.width()),
                               QString::number(m.width() + 16),
                               QString::number(m.width() + 80),
                               QString::number(hTotal),
                               QString::number(m.height()),
                               QString::number(m.height() + 1),
                               QString::number(m.height() + 4),
                               QString::number(vTotal),
                               QStringLiteral("-hsync"),
                               QStringLiteral("+vsync")};
        const QString output = QStringLiteral("DUMMY%1").arg(i);
        if (!xrandr(QStringList{QStringLiteral("--newmode")} + line)
            || !xrandr({QStringLiteral("--addmode"), output, mode}))
            return QStringLiteral("xrandr could not give %1 a mode").arg(output);
        place << QStringLiteral("--output") << output << QStringLiteral("--mode") << mode
              << QStringLiteral("--pos") << QStringLiteral("%1x%2").arg(m.x()).arg(m.y());
        if (i == 0)
            place << QStringLiteral("--primary");
    }
    return xrandr(place) ? QString() : QStringLiteral("xrandr could not place the monitors");
}

XvfbServer::~XvfbServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QImage XvfbServer::grabRoot() const
{
    if (!isRunning())
        return QImage();
    const QByteArray name = m_display.toLatin1();
    xcb_connection_t *c = xcb_connect(name.constData(), nullptr);
    const auto closer
        = std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)>(c, xcb_disconnect);
    if (xcb_connection_has_error(c))
        return QImage();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int w = screen->width_in_pixels;
    const int h = screen->height_in_pixels;
    QImage image(w, h, QImage::Format_RGB32);
    // Row by row keeps each reply well under the request limit.
    for (int y = 0; y < h; ++y) {
        xcb_get_image_reply_t *reply
            = xcb_get_image_reply(c,
                                  xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0,
                                                int16_t(y), uint16_t(w), 1, ~0u),
                                  nullptr);
        if (!reply || xcb_get_image_data_length(reply) < w * 4) {
            std::free(reply);
            return QImage();
        }
        std::memcpy(image.scanLine(y), xcb_get_image_data(reply), size_t(w) * 4);
        std::free(reply);
    }
    return image;
}
