#include "app/NoAutolaunch.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <sys/stat.h>

namespace zentora::app {

namespace {

// Both libraries look for this socket themselves before they autolaunch.
bool runtimeBusThere()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    struct stat st { };
    return ::stat((runtime + "/bus").constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

} // namespace

void keepFromAutolaunchingABus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || runtimeBusThere())
        return;
    // A transport neither library knows: connecting fails at once, which
    // both report as "no session bus".
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

} // namespace zentora::app
