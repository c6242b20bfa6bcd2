#pragma once

#include "desktop/wallpaper/Picture.h"

#include <QString>

namespace zentora::wallpaper {

struct [[nodiscard]] PictureCheck {
    bool ok = false;
    QString reason; // why not, in Japanese, with the path: for the screen and stderr
    explicit operator bool() const { return ok; }
};

// A picture's refusal as it is told: the reason, then the file.
QString pictureFailure(const QString &path, const QString &reason);

// Whether `path` is a picture the wallpaper can be made from: it exists, can
// be read, and decodes whole, as Picture::load decides for the setter. Asked
// before the position dialog opens, so that the user is never asked about a
// file that cannot be set.
PictureCheck checkPicture(const QString &path, OtherFormatReader readOther);

} // namespace zentora::wallpaper
