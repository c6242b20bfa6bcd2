#pragma once

#include <QLoggingCategory>

namespace zentora::wallpaper {

// Every backend's refusal, with the desktop's own words (GErrors, D-Bus
// errors, a helper's stderr), goes here.
Q_DECLARE_LOGGING_CATEGORY(lcWallpaper)

} // namespace zentora::wallpaper
