#pragma once

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/SessionBus.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace zentora::wallpaper {

// One key of the user's dconf database: its full path and its value, none
// for "unset" (the schema's default shows).
struct DconfValue {
    QByteArray path; // e.g. "/org/gnome/desktop/background/picture-uri"
    Variant value;
};

// Changes keys of the user's dconf database through dconf's own writer on
// the session bus, as GSettings' dconf store does, but on a connection of
// this program and within a time limit.
//
// GSettings hands the change to dconf and cannot take it back: a dconf (or
// a bus) stopped with SIGSTOP and resumed later writes it then, after the
// request was told the user as failed. So the writer is asked first whether
// it answers at all, and nothing is sent when it does not; and a change it
// has not confirmed in time is followed, on the same connection, by one
// that puts back what the keys held, which dconf, going on, takes in that
// order. Either way the keys end as they began.
class DconfWriter final {
public:
    explicit DconfWriter(GDBusConnection *bus)
        : m_bus(bus)
    {
    }
    // Empty when dconf's writer answers within `timeoutMs`; else why not.
    QString ping(int timeoutMs) const;
    // Empty when dconf confirmed the change within `timeoutMs`. Otherwise
    // why not; when it did not answer in time, `before` is sent after it.
    QString change(const std::vector<DconfValue> &values, const std::vector<DconfValue> &before,
                   int timeoutMs) const;

private:
    GDBusConnection *m_bus;
};

} // namespace zentora::wallpaper
