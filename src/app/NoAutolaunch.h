#pragma once

namespace zentora::app {

// Where the session has no bus, Qt's D-Bus (libdbus) and GIO would each
// start one with dbus-launch ("autolaunch"), and that daemon outlives the
// program. Called first thing: gives the process, and the helper programs it
// runs, a bus address that names none, so that nothing is started. A session
// with a bus (the address set, or $XDG_RUNTIME_DIR/bus) is left as it is.
void keepFromAutolaunchingABus();

} // namespace zentora::app
