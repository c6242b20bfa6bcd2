#include "desktop/wallpaper/LastWallpaper.h"

#include "desktop/wallpaper/Environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zentora::wallpaper {

// The file holds a word for the placement on its first line, then the path
// as UTF-8 up to the end (a Linux file name may hold a line break).
namespace {

const char kCentred[] = "centred";
const char kTiled[] = "tiled";
const char kNone[] = "none";

// A word, a path and two line ends; anything larger is not one of ours.
constexpr qint64 kMaxBytes = 64 << 10;

// The file's bytes, read as the catalogue's file is: opened without
// blocking (a FIFO put in its place must not hang the window's start,
// --restore or a change of wallpaper), a regular file only, and bounded.
// nullopt when it is missing or anything else.
std::optional<QByteArray> readStateFile(const QString &file)
{
    const int fd
        = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> data;
    struct stat st { };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxBytes) {
        QByteArray bytes(qsizetype(kMaxBytes) + 1, Qt::Uninitialized);
        qsizetype have = 0;
        for (;;) {
            const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || (have += n) == bytes.size())
                break;
        }
        // Read to its end, and no more than the bound (it may have grown).
        if (have <= kMaxBytes) {
            bytes.truncate(have);
            data = std::move(bytes);
        }
    }
    ::close(fd);
    return data;
}

} // namespace

QString lastWallpaperFile(const Environment &env)
{
    return env.stateHome() + QStringLiteral("/zentora/last-wallpaper");
}

std::optional<LastWallpaper> readLastWallpaper(const QString &file)
{
    const std::optional<QByteArray> bytes = readStateFile(file);
    if (!bytes)
        return std::nullopt;
    const QByteArray &data = *bytes;
    const qsizetype end = data.indexOf('\n');
    const QByteArray word = end < 0 ? data : data.left(end);
    QByteArray path = end < 0 ? QByteArray() : data.mid(end + 1);
    if (path.endsWith('\n'))
        path.chop(1);
    LastWallpaper last;
    if (word == kNone && path.isEmpty())
        return last;
    if (path.isEmpty() || !path.startsWith('/'))
        return std::nullopt;
    if (word == kCentred)
        last.placement = store::Placement::Centred;
    else if (word == kTiled)
        last.placement = store::Placement::Tiled;
    else
        return std::nullopt;
    last.path = QString::fromUtf8(path);
    return last;
}

std::optional<LastWallpaper> readLastWallpaper()
{
    return readLastWallpaper(lastWallpaperFile(Environment::fromProcess()));
}

bool writeLastWallpaper(const QString &file, const LastWallpaper &last)
{
    if (!QDir().mkpath(QFileInfo(file).path()))
        return false;
    QByteArray data;
    if (last.path.isEmpty())
        data = QByteArray(kNone) + '\n';
    else
        data = QByteArray(last.placement == store::Placement::Tiled ? kTiled : kCentred) + '\n'
            + last.path.toUtf8() + '\n';
    // Something other than a file of ours in its place (a FIFO, a device, a
    // folder) is left as it is, as the catalogue's file would be.
    const QFileInfo info(file);
    if (info.exists() && !info.isFile())
        return false;
    // Setting the same wallpaper again writes nothing.
    if (readStateFile(file) == data)
        return true;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(data);
    return out.commit();
}

} // namespace zentora::wallpaper
