#pragma once

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/Environment.h"

#include "desktop/wallpaper/GioInclude.h"

#include <memory>

namespace zentora::wallpaper {

struct BusDeleter {
    void operator()(GDBusConnection *c) const
    {
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
    }
};
using SessionBus = std::unique_ptr<GDBusConnection, BusDeleter>;

struct VariantUnref {
    void operator()(GVariant *v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

struct ErrorFree {
    void operator()(GError *e) const { g_error_free(e); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

// A private connection to the snapshot's session bus (not GLib's shared one,
// so the address in `env` counts and nothing lingers), or why there is none:
// Absent when there is no bus to reach, Refused when one takes the
// connection and does not answer within `timeoutMs` (a hung bus: whether a
// desktop is there cannot be told).
struct [[nodiscard]] BusConnection {
    SessionBus bus;
    Outcome problem;
    explicit operator bool() const { return bool(bus); }
    GDBusConnection *get() const { return bus.get(); }
};
BusConnection openSessionBus(const Environment &env, int timeoutMs = kDBusTimeoutMs);

} // namespace zentora::wallpaper
