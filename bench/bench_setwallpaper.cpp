// Sets one wallpaper the way the command-line mode does (no QGuiApplication)
// and exits with 0 on success; bench_wallpaper.sh times whole runs of it.
#include "app/Modules.h"
#include "desktop/wallpaper/DesktopWallpaperSetter.h"

#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "centre") != 0 && std::strcmp(argv[2], "tile") != 0))
        return 2;
    using zentora::store::Placement;
    const Placement placement
        = std::strcmp(argv[2], "centre") == 0 ? Placement::Centred : Placement::Tiled;
    zentora::wallpaper::DesktopWallpaperSetter setter(
        zentora::wallpaper::Environment::fromProcess(), &zentora::app::makeLoadedBackend,
        &zentora::app::readOtherFormatLoaded);
    return setter.apply(QString::fromLocal8Bit(argv[1]), placement).ok ? 0 : 1;
}
