#include "DesktopSession.h"

#include <QPainter>

namespace test {

bool sameImage(const QImage &actual, const QImage &expected, int tolerance)
{
    if (actual.size() != expected.size())
        return false;
    for (int y = 0; y < actual.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        const auto *e = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if (qAbs(qRed(a[x]) - qRed(e[x])) > tolerance
                || qAbs(qGreen(a[x]) - qGreen(e[x])) > tolerance
                || qAbs(qBlue(a[x]) - qBlue(e[x])) > tolerance)
                return false;
        }
    }
    return true;
}

QImage expectedScreen(QSize screen, const QImage &picture, bool tiled, QRgb background)
{
    QImage image(screen, QImage::Format_RGB32);
    image.fill(background);
    if (picture.isNull())
        return image;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (tiled) {
                image.setPixel(x, y, rgb.pixel(x % rgb.width(), y % rgb.height()));
                continue;
            }
            const int px = x - (screen.width() - rgb.width()) / 2;
            const int py = y - (screen.height() - rgb.height()) / 2;
            if (px >= 0 && py >= 0 && px < rgb.width() && py < rgb.height())
                image.setPixel(x, y, rgb.pixel(px, py));
        }
    }
    return image;
}

QImage expectedScreen(QSize screen, const QImage &picture, bool tiled, const QList<QRect> &monitors)
{
    if (tiled || monitors.isEmpty())
        return expectedScreen(screen, picture, tiled);
    QImage image(screen, QImage::Format_RGB32);
    image.fill(0xff000000);
    QPainter painter(&image);
    for (const QRect &m : monitors)
        painter.drawImage(m.topLeft(), expectedScreen(m.size(), picture, false));
    return image;
}

} // namespace test
