#include "store/Paths.h"

namespace zentora::store {

namespace {

QString join(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

Locations resolveLocations(const QString &programDir, const QString &xdgConfigHome,
                           const QString &home, const QString &dataDir,
                           const std::function<bool(const QString &)> &exists)
{
    Locations l;
    const QString portable = join(programDir, kSettingsFileName);
    if (!programDir.isEmpty() && exists(portable)) {
        l.settingsFile = portable;
    } else {
        // Relative values of XDG_CONFIG_HOME are to be ignored.
        const QString config = xdgConfigHome.startsWith(u'/')
            ? xdgConfigHome
            : join(home, QStringLiteral(".config"));
        l.settingsFile = join(join(config, QStringLiteral("zentora")), kSettingsFileName);
    }

    const QString besideProgram = join(programDir, kHelpFileName);
    if (!programDir.isEmpty() && exists(besideProgram))
        l.helpFile = besideProgram;
    else if (!dataDir.isEmpty())
        l.helpFile = join(dataDir, kHelpFileName);
    else
        l.helpFile = besideProgram;
    return l;
}

} // namespace zentora::store
