#pragma once

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/Environment.h"
#include "desktop/wallpaper/WallpaperSetter.h"

namespace zentora::wallpaper {

// The real setter: tries the backends that fit the session (see
// chooseBackends) in order. A desktop that is not there hands over to the
// next; one that is there and refuses, or whose state does not read back as
// asked, ends the request as a failure, so that nothing is painted behind
// its back; so does a presence check that cannot tell (a bus that does not
// answer). After a success the request is remembered for `--restore`. One
// request takes at most its time limit, over all the backends it tries.
class DesktopWallpaperSetter final : public WallpaperSetter {
public:
    // Pictures other than BMP are read by `readOther` (the command line's
    // loads the pictures' module when one is met).
    DesktopWallpaperSetter(Environment env, BackendMaker make, OtherFormatReader readOther);
    // With every backend and the picture reader linked in. Defined in the
    // library that links them, which the command line does without.
    explicit DesktopWallpaperSetter(Environment env);

    // The time one request may take in all (kRequestTimeLimitMs); tests on a
    // loaded machine give the desktops' real programs more.
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }

    ApplyResult apply(const QString &path, store::Placement placement) override;
    ApplyResult clear() override;

    // At login: sets the remembered wallpaper again where the session keeps
    // none of its own (a bare X11 window manager, sway, LXQt's mode), and
    // does nothing elsewhere. Waits up to `waitMs` for a named desktop to
    // come up, as autostart may run before it.
    ApplyResult restore(int waitMs);

private:
    Environment m_env;
    BackendMaker m_make;
    int m_timeLimitMs = kRequestTimeLimitMs;
    OtherFormatReader m_readOther;
};

} // namespace zentora::wallpaper
