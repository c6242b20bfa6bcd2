#include "desktop/wallpaper/PcmanfmBackend.h"

#include "desktop/wallpaper/CacheFiles.h"
#include "desktop/wallpaper/Presence.h"
#include "desktop/wallpaper/ReadBack.h"
#include "desktop/wallpaper/RootLayout.h"
#include "desktop/wallpaper/XScreen.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <vector>

namespace zentora::wallpaper {

namespace {

QByteArray placementWord(Placement placement)
{
    switch (placement) {
    case Placement::Centred:
        return "centre";
    case Placement::Tiled:
        return "tile";
    case Placement::None:
        return "none";
    }
    return QByteArray();
}

void put16(uchar *p, quint32 v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
}

void put32(uchar *p, quint32 v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

} // namespace

QByteArray screenPicture(const Request &request, QSize screen, quint32 background,
                         const std::vector<Rect> &monitors)
{
    const int width = screen.width();
    const int height = screen.height();
    const qsizetype stride = (qsizetype(width) * 3 + 3) / 4 * 4;
    constexpr qsizetype kHeaders = 14 + 40;
    QByteArray file(kHeaders + stride * height, '\0');
    auto *data = reinterpret_cast<uchar *>(file.data());
    data[0] = 'B';
    data[1] = 'M';
    put32(data + 2, quint32(file.size()));
    put32(data + 10, quint32(kHeaders));
    put32(data + 14, 40);
    put32(data + 18, quint32(width));
    put32(data + 22, quint32(height));
    put16(data + 26, 1);
    put16(data + 28, 24);
    put32(data + 34, quint32(stride * height));
    put32(data + 38, 2835);
    put32(data + 42, 2835);

    // One screen row at a time, then its bytes, bottom row last in the picture.
    const Picture *picture
        = request.placement == Placement::None || !request.picture || request.picture->isNull()
        ? nullptr
        : request.picture;
    std::vector<Blit> blits;
    Rect part;
    if (picture && request.placement == Placement::Centred)
        blits = centredBlits(monitors, width, height, picture->width(), picture->height());
    else if (picture)
        part = tileSource(width, height, picture->width(), picture->height());
    std::vector<quint32> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), background);
        if (picture && request.placement == Placement::Centred) {
            for (const Blit &b : blits) {
                if (y >= b.dstY && y < b.dstY + b.height)
                    picture->readRow(b.srcY + y - b.dstY, b.srcX, b.width, row.data() + b.dstX);
            }
        } else if (picture) {
            picture->readRow(y % part.height, 0, part.width, row.data());
            for (int x = part.width; x < width; ++x)
                row[size_t(x)] = row[size_t(x - part.width)];
        }
        uchar *out = data + kHeaders + stride * (height - 1 - y);
        for (const quint32 p : row) {
            *out++ = uchar(p);
            *out++ = uchar(p >> 8);
            *out++ = uchar(p >> 16);
        }
    }
    return file;
}

QString PcmanfmBackend::program() const
{
    return m_flavour == Flavour::Lxde ? QStringLiteral("pcmanfm") : QStringLiteral("pcmanfm-qt");
}

Outcome PcmanfmBackend::probe()
{
    // Without its desktop, pcmanfm waits 5 s and pcmanfm-qt exits 0 having
    // done nothing.
    if (m_runner.findProgram(program()).isEmpty())
        return Outcome::absent(program() + QStringLiteral(" is not installed"));
    const Outcome shown = desktopWindowOn(m_env.display, program(), deadline());
    if (shown.kind == Outcome::Kind::Absent)
        return Outcome::absent(program() + QStringLiteral("'s desktop is not running"));
    return shown;
}

Outcome PcmanfmBackend::readBack(const QString &file) const
{
    // pcmanfm keeps one file per profile and monitor; pcmanfm-qt one per
    // profile. The running desktop's profile is not known from outside, so
    // any of them naming the picture (with the mode, where it is saved) counts.
    const QString base = m_env.configHome() + QLatin1Char('/') + program();
    const bool lxde = m_flavour == Flavour::Lxde;
    const QStringList patterns
        = {lxde ? QStringLiteral("desktop-items-*.conf") : QStringLiteral("settings.conf")};
    QDirIterator it(base, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QSettings settings(it.next(), QSettings::IniFormat);
        if (lxde) {
            if (settings.value(QStringLiteral("*/wallpaper")).toString() == file
                && settings.value(QStringLiteral("*/wallpaper_mode")).toString()
                    == QLatin1String("center"))
                return Outcome::done();
        } else if (settings.value(QStringLiteral("Desktop/Wallpaper")).toString() == file) {
            return Outcome::done();
        }
    }
    return Outcome::refused(program()
                            + QStringLiteral(" did not take the wallpaper: its settings under ")
                            + base + QStringLiteral(" do not name ") + file);
}

Outcome PcmanfmBackend::apply(const Request &request)
{
    const XScreen x = askXScreen(m_env.display, deadline());
    if (!x.ok())
        return Outcome::refused(x.failure);
    const QSize screen = x.size;
    // Named by what it is drawn from, so that new content gets a new path:
    // both programs ignore a path they already show.
    QByteArray key = placementWord(request.placement) + ' ' + QByteArray::number(screen.width())
        + 'x' + QByteArray::number(screen.height()) + ' ' + backgroundColourName().toLatin1();
    if (request.picture)
        key += '\0' + request.picture->fileBytes();
    const CacheFile file = contentImage(
        m_env.cacheHome() + QStringLiteral("/zentora"),
        m_flavour == Flavour::Lxde ? QStringLiteral("lxde-") : QStringLiteral("lxqt-"), key,
        [&] { return screenPicture(request, screen, kBackgroundColour); });
    if (!file.ok())
        return Outcome::refused(file.reason);
    const QStringList arguments = m_flavour == Flavour::Lxde
        ? QStringList{QStringLiteral("--set-wallpaper=") + file.path,
                      QStringLiteral("--wallpaper-mode=center")}
        : QStringList{QStringLiteral("--set-wallpaper"), file.path,
                      QStringLiteral("--wallpaper-mode"), QStringLiteral("center")};
    const RunResult run = m_runner.run(program(), arguments);
    if (!run.ok)
        return Outcome::refused(run.reason);
    return pollUntil(deadline(), [&] { return readBack(file.path); });
}

} // namespace zentora::wallpaper
