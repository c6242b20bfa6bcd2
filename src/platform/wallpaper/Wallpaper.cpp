#include "platform/wallpaper/Wallpaper.h"

namespace zentora::wallpaper {

int SetWallPaper(const QString &, int)
{
    return 0;
}

} // namespace zentora::wallpaper
