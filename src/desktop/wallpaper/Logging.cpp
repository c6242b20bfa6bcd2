#include "desktop/wallpaper/Logging.h"

namespace zentora::wallpaper {

Q_LOGGING_CATEGORY(lcWallpaper, "zentora.wallpaper", QtInfoMsg)

} // namespace zentora::wallpaper
