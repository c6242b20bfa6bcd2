// Sets the wallpaper from this process's own environment, for tests whose
// backend keeps process-wide state (GSettings picks its store once) or that
// must run as the session's own user (sway refuses root).
// Usage: wallpaper_apply [--time-limit MS] centre FILE | tile FILE | none | restore
// (the request's time limit: the program's own unless given)
// Prints the backend that decided on stdout, and the reason and "took N ms"
// (the request alone, without this process's start) on stderr; exit status
// 0 when the desktop shows it.
#include "desktop/wallpaper/DesktopWallpaperSetter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace zentora::wallpaper;

int main(int argc, char **argv)
{
    DesktopWallpaperSetter setter(Environment::fromProcess());
    if (argc > 2 && std::strcmp(argv[1], "--time-limit") == 0) {
        setter.setTimeLimit(std::atoi(argv[2]));
        argv += 2;
        argc -= 2;
    }
    if (argc < 2)
        return 2;
    const QByteArray what = argv[1];
    ApplyResult result;
    QElapsedTimer timer;
    timer.start();
    if (what == "none" && argc == 2)
        result = setter.clear();
    else if (what == "restore" && argc == 2)
        result = setter.restore(10000);
    else if ((what == "centre" || what == "tile") && argc == 3)
        result = setter.apply(QString::fromLocal8Bit(argv[2]),
                              what == "centre" ? zentora::store::Placement::Centred
                                               : zentora::store::Placement::Tiled);
    else
        return 2;
    std::fputs((result.backend + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fputs((result.reason + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fprintf(stderr, "took %lld ms\n", static_cast<long long>(timer.elapsed()));
    return result.ok ? 0 : 1;
}
