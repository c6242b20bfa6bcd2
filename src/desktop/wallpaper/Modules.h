#pragma once

#include <QString>

namespace zentora::wallpaper {

// The program's own modules, loaded when first needed: the windows (Qt
// Widgets), the desktops' backends (GIO) and the reader of pictures other
// than BMP (Qt Gui), which the command line mostly does without.
inline constexpr char kGuiModule[] = "libzentora-gui.so";
inline constexpr char kDesktopsModule[] = "libzentora-desktops.so";
inline constexpr char kPicturesModule[] = "libzentora-pictures.so";

struct [[nodiscard]] LoadedModule {
    void *handle = nullptr;
    QString reason; // why it did not load
    explicit operator bool() const { return handle != nullptr; }
    void *symbol(const char *name) const;
};

// Loads `fileName` (kept loaded until the end) from the program's folder, as
// in a build folder, else from the installed module folder found from it.
LoadedModule loadModule(const QString &fileName);

// The folder the module would be loaded from.
QString moduleFolder(const QString &fileName);

} // namespace zentora::wallpaper
