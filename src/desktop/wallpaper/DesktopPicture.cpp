#include "desktop/wallpaper/DesktopPicture.h"

#include "desktop/wallpaper/PcmanfmBackend.h"
#include "desktop/wallpaper/PngFile.h"
#include "desktop/wallpaper/XScreen.h"

namespace zentora::wallpaper {

DesktopPicture desktopPicture(const Environment &env, const Request &request, const QString &prefix,
                              bool drawScreen, QDeadlineTimer deadline, const QString &inFolder)
{
    DesktopPicture out;
    const QString folder
        = inFolder.isEmpty() ? env.cacheHome() + QStringLiteral("/zentora") : inFolder;
    out.folder = folder;
    out.prefix = prefix;
    const QByteArray content = request.picture ? request.picture->fileBytes() : QByteArray();
    const XScreen x = drawScreen ? askXScreen(env.display, deadline) : XScreen();
    const QSize screen = x.size;
    if (x.timedOut) {
        // A screen that is there and says nothing cannot be drawn for, and
        // a picture-sized one would not look as asked.
        out.file.reason = x.failure;
    } else if (!screen.isEmpty()) {
        // Centred on each monitor, as on the root window; the key names them.
        const std::vector<Rect> monitors
            = request.placement == Placement::Centred ? x.monitors : std::vector<Rect>();
        QByteArray key = QByteArray(request.placement == Placement::Tiled ? "tile " : "centre ")
            + QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height());
        for (const Rect &m : monitors)
            key += ' ' + QByteArray::number(m.x) + ',' + QByteArray::number(m.y) + ','
                + QByteArray::number(m.width) + ',' + QByteArray::number(m.height);
        key += '\0' + request.path.toUtf8() + '\0' + content;
        out.file = contentImage(
            folder, prefix + QStringLiteral("a-"), key,
            [&] { return screenPicture(request, screen, kBackgroundColour, monitors); }, true);
        out.screenSized = true;
    } else if (request.picture && !request.picture->isNull()) {
        // What the file is drawn from: its bytes, and the colour its
        // transparent pixels were laid on.
        const QByteArray key = "png " + backgroundColourName().toLatin1() + ' '
            + QByteArray::number(request.picture->width()) + 'x'
            + QByteArray::number(request.picture->height()) + '\0' + content;
        out.file = contentImage(
            folder, prefix + QStringLiteral("a-"), key, [&] { return pngFile(*request.picture); },
            true, QStringLiteral(".png"));
    } else {
        out.file.reason = QStringLiteral("no picture to hand over");
    }
    if (out.file.ok())
        out.again
            = contentLink(folder, prefix + QStringLiteral("b-"), out.file.path, content, true);
    return out;
}

void DesktopPicture::removeOlder() const
{
    removeOtherCacheFiles(folder, prefix + QStringLiteral("a-"), file.path);
    removeOtherCacheFiles(folder, prefix + QStringLiteral("b-"), again.path);
}

} // namespace zentora::wallpaper
