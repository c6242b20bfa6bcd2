#include "ui/ProgramIcon.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library, so they are registered by hand
// before their use; registering them again is a no-op.
static void registerResources()
{
    Q_INIT_RESOURCE(zentora);
}

namespace zentora::ui {

QIcon programIcon()
{
    registerResources();
    // The scalable drawing for any size, the pixel-exact pictures where we
    // have them. The pictures are added as pixmaps: given as files, the SVG
    // engine would load the whole MIME database to tell what they are.
    QIcon icon(QStringLiteral(":/zentora/zentora.svg"));
    for (const char *name :
         {":/zentora/zentora-32.png", ":/zentora/zentora-48.png", ":/zentora/zentora-128.png"})
        icon.addPixmap(QPixmap(QLatin1String(name)));
    return icon;
}

QPixmap programIconPixmap(int logicalSize, qreal devicePixelRatio)
{
    registerResources();
    const int pixels = qRound(logicalSize * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer drawing(QStringLiteral(":/zentora/zentora.svg"));
    QPainter painter(&image);
    drawing.render(&painter);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace zentora::ui
