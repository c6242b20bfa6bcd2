#pragma once

#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/Picture.h"

#include <QString>

#include <memory>

namespace zentora::app {

// The program's own modules, loaded when first needed: the windows (Qt
// Widgets), the desktops' backends (GIO) and the reader of pictures other
// than BMP (Qt Gui), which the command line mostly does without.
inline constexpr char kGuiModule[] = "libzentora-gui.so";
inline constexpr char kDesktopsModule[] = "libzentora-desktops.so";
inline constexpr char kPicturesModule[] = "libzentora-pictures.so";

struct [[nodiscard]] LoadedModule {
    void *handle = nullptr;
    QString reason; // why it did not load, as a sentence for the user
    explicit operator bool() const { return handle != nullptr; }
    void *symbol(const char *name) const;
};

// Loads the module at `path` (kept loaded until the end) when it was built
// together with this program. C++ objects cross the boundary, so a module of
// another build would be undefined behaviour; it is refused with a reason.
LoadedModule loadModuleAt(const QString &path);

// Loads `fileName` from the program's folder, as in a build folder, else
// from the installed module folder found from it.
LoadedModule loadModule(const QString &fileName);

// The folder the module would be loaded from.
QString moduleFolder(const QString &fileName);

// The built-in backends, and the others from the desktops' module, loaded
// the first time one of them is tried: for the command line, which so loads
// no GIO on a bare X session.
std::unique_ptr<wallpaper::Backend> makeLoadedBackend(wallpaper::BackendId id,
                                                      const wallpaper::Environment &env,
                                                      const wallpaper::ProcessRunner &runner);

// Pictures other than BMP read by the pictures' module, loaded the first
// time one is met (wallpaper::OtherFormatReader).
wallpaper::DecodedPixels readOtherFormatLoaded(const QByteArray &bytes, const QByteArray &format,
                                               quint32 background);

} // namespace zentora::app
