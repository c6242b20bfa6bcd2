#pragma once

class QWidget;

namespace zentora::desktop {

enum class DialogFrameKind {
    // The design's dialogs and the message boxes: a border and a caption
    // bar, no system menu, no minimise or maximise box; moved, never
    // resized, and closed through their own buttons.
    Fixed,
    // Qt's file, folder, font and colour dialogs: closable too, through a
    // close box and a window menu, but fixed at the size they open at as
    // well (some managers, KWin among them, offer maximising to any window
    // that can be resized, whatever it hints).
    Closable,
};

// Asks the window manager for a dialog's frame of that kind (Qt hints the
// functions alone for a dialog, which leaves managers that go by the
// decorations drawing every button), each time the dialog's window is
// mapped; a Closable one is held at the size it opens at first. And since
// some managers minimise a dialog all the same (a key binding, a pager), or
// its owner with it, a minimised dialog comes back at once: the program waits for it, and nothing else of it may be on the
// screen. The hints only on X11; the return everywhere.
void keepDialogFrame(QWidget *dialog, DialogFrameKind kind);

} // namespace zentora::desktop
