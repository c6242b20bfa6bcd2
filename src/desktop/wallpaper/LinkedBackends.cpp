#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/DesktopWallpaperSetter.h"
#include "desktop/wallpaper/GioSettingsBackend.h"
#include "desktop/wallpaper/KdeBackend.h"
#include "desktop/wallpaper/QtPictureReader.h"
#include "desktop/wallpaper/XfceBackend.h"

namespace zentora::wallpaper {

std::unique_ptr<Backend> makeLinkedBackend(BackendId id, const Environment &env,
                                           const ProcessRunner &runner)
{
    switch (id) {
    case BackendId::Gnome:
        return std::make_unique<GioSettingsBackend>(GioSettingsBackend::Flavour::Gnome, env);
    case BackendId::Cinnamon:
        return std::make_unique<GioSettingsBackend>(GioSettingsBackend::Flavour::Cinnamon, env);
    case BackendId::Mate:
        return std::make_unique<GioSettingsBackend>(GioSettingsBackend::Flavour::Mate, env);
    case BackendId::Kde:
        return std::make_unique<KdeBackend>(env);
    case BackendId::Xfce:
        return std::make_unique<XfceBackend>(env);
    case BackendId::Lxde:
    case BackendId::Lxqt:
    case BackendId::Sway:
    case BackendId::XRoot:
        break;
    }
    return makeBuiltInBackend(id, env, runner);
}

DesktopWallpaperSetter::DesktopWallpaperSetter(Environment env)
    : DesktopWallpaperSetter(std::move(env), &makeLinkedBackend, &readOtherFormatWithQt)
{
}

} // namespace zentora::wallpaper
