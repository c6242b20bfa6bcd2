#include "app/Logging.h"
#include "app/Modules.h"

namespace zentora::app {

namespace {

using MakeDesktopBackend = wallpaper::Backend *(*)(int id, const wallpaper::Environment &env,
                                                   const wallpaper::ProcessRunner &runner);

} // namespace

std::unique_ptr<wallpaper::Backend> makeLoadedBackend(wallpaper::BackendId id,
                                                      const wallpaper::Environment &env,
                                                      const wallpaper::ProcessRunner &runner)
{
    if (std::unique_ptr<wallpaper::Backend> builtIn
        = wallpaper::makeBuiltInBackend(id, env, runner))
        return builtIn;
    const LoadedModule module = loadModule(QString::fromLatin1(kDesktopsModule));
    const auto make = module
        ? reinterpret_cast<MakeDesktopBackend>(module.symbol("zentoraMakeDesktopBackend"))
        : nullptr;
    if (!make) {
        const QString reason
            = module ? QStringLiteral("the desktops' module has no backends") : module.reason;
        qCWarning(lcApp).noquote() << reason;
        return std::make_unique<wallpaper::UnavailableBackend>(reason);
    }
    return std::unique_ptr<wallpaper::Backend>(make(int(id), env, runner));
}

} // namespace zentora::app
