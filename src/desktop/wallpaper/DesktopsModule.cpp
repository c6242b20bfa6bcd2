// The desktops' module: the backends that talk to a desktop over GIO
// (GSettings, D-Bus), loaded by the command line only when one of them is
// tried, so that setting a wallpaper on a bare X session loads no GIO.
#include "desktop/wallpaper/Backend.h"

#include "ModuleBuild.h"

ZENTORA_MODULE_BUILD_EXPORT

extern "C" __attribute__((visibility("default"))) zentora::wallpaper::Backend *
zentoraMakeDesktopBackend(int id, const zentora::wallpaper::Environment &env,
                          const zentora::wallpaper::ProcessRunner &runner)
{
    return zentora::wallpaper::makeLinkedBackend(zentora::wallpaper::BackendId(id), env, runner)
        .release();
}
