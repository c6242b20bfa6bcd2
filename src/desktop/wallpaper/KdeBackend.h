#pragma once

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/PlasmaScripts.h"

#include <QString>

namespace zentora::wallpaper {

// Plasma: a desktop script, evaluated by plasmashell over D-Bus, that sets
// the wallpaper plugin of every desktop, and a second one that reads it back
// (PlasmaScripts.h). Plasma caches pictures by path, so it is handed files
// whose names change with the picture's content.
class KdeBackend final : public Backend {
public:
    explicit KdeBackend(const Environment &env)
        : m_env(env)
    {
    }
    Outcome probe() override;
    Outcome apply(const Request &request) override;

private:
    const Environment &m_env;
};

} // namespace zentora::wallpaper
