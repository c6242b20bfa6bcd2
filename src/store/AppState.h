#pragma once

#include <QString>

namespace zentora {

// The variables that the main window, its commands and the dialogs share.
// There is exactly one of these, owned by the application and handed by
// reference to whoever needs it; nothing else holds shared mutable state.
struct AppState {
    QString SettingsFilePath;   // the settings file in use
    QString HelpFilePath;       // the help document in use

    // The current entry. EntryFile is the entry's key in [BitMapDB]: the
    // lower-cased path with "%", "," and "=" escaped (see Database.h).
    // EntryRealPath is the path as the user gave it, which is what is opened;
    // on a case-sensitive file system the two differ.
    QString EntryFile;
    QString EntryRealPath;
    QString EntryTitle;
    QString EntryComment;
    int EntryPosition = 0;      // 0 ask, 1 centre, 2 tile; frmChange: 0 = cancelled
    bool EntryCancelled = false;

    QString PopupTitle;         // title whose comment the pop-up shows, "" if none
};

} // namespace zentora
