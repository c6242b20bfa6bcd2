// The windows' module: what the program loads when it has a window to show
// (Launcher.h). Its entry points are looked up by name.
#include "app/CommandLine.h"
#include "app/Startup.h"

#include "ModuleBuild.h"

ZENTORA_MODULE_BUILD_EXPORT

extern "C" __attribute__((visibility("default"))) int zentoraRunWindow(int argc, char **argv)
{
    return zentora::app::runWindow(argc, argv);
}

// Null, with `reason` set, when the windows cannot come up.
extern "C" __attribute__((visibility("default"))) zentora::app::CommandLineUi *
zentoraCommandLineWindows(int *argc, char **argv, QString *reason)
{
    zentora::app::WindowsOrReason made = zentora::app::makeCommandLineWindows(*argc, argv);
    *reason = made.reason;
    return made.windows;
}
