#pragma once

#include <QString>
#include <functional>

namespace zentora::store {

inline const QString kSettingsFileName = QStringLiteral("ZENTORA.INI");
inline const QString kHelpFileName = QStringLiteral("ZENTORA.HLP");

struct Locations {
    QString settingsFile;
    QString helpFile;
};

// Where the settings and help files are. A "ZENTORA.INI" beside the program
// makes a portable install and is used; otherwise
// $XDG_CONFIG_HOME/zentora/ZENTORA.INI (XDG_CONFIG_HOME defaulting to
// ~/.config). The help file is taken from beside the program, else from the
// installed data folder.
Locations resolveLocations(const QString &programDir, const QString &xdgConfigHome,
                           const QString &home, const QString &dataDir,
                           const std::function<bool(const QString &)> &exists);

} // namespace zentora::store
