#pragma once

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/RootLayout.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <vector>

namespace zentora::wallpaper {

// LXDE and LXQt: pcmanfm and pcmanfm-qt draw the desktop and take the
// wallpaper on their command line. Both are handed one picture of the
// screen's size, the request already drawn on the background colour, shown
// "center": so the surround is our colour and not the desktop's own, "no
// wallpaper" needs no mode they lack (pcmanfm-qt 1.2.1 ignores "color"), and
// pcmanfm-qt 1.2.1, which never takes a mode into its settings, shows it
// right in any mode it comes back with at the next login (a same-sized
// picture stretched, fitted, tiled or centred is the same picture). Their
// settings files are only ever read.
class PcmanfmBackend final : public Backend {
public:
    enum class Flavour { Lxde, Lxqt };
    PcmanfmBackend(Flavour flavour, const Environment &env, const ProcessRunner &runner)
        : m_flavour(flavour)
        , m_env(env)
        , m_runner(runner)
    {
    }
    Outcome probe() override;
    Outcome apply(const Request &request) override;
    // pcmanfm-qt comes back in the mode its settings held (1.2.1 saves none
    // it is given, and "none" shows nothing), so LXQt is set again at login.
    bool keepsWallpaper() const override { return m_flavour == Flavour::Lxde; }

private:
    QString program() const;
    Outcome readBack(const QString &file) const;

    Flavour m_flavour;
    const Environment &m_env;
    const ProcessRunner &m_runner;
};

// The request drawn on a screen-sized picture: centred (on each of
// `monitors`, or on the whole screen without them), tiled from the top-left
// corner, or the background colour alone; as a 24-bit BMP file, which both
// programs read.
QByteArray screenPicture(const Request &request, QSize screen, quint32 background,
                         const std::vector<Rect> &monitors = {});

} // namespace zentora::wallpaper
