#include "desktop/wallpaper/PictureCheck.h"

#include "desktop/wallpaper/Backend.h"

namespace zentora::wallpaper {

QString pictureFailure(const QString &path, const QString &reason)
{
    return reason + QStringLiteral(" - ") + path;
}

PictureCheck checkPicture(const QString &path, OtherFormatReader readOther)
{
    if (path.isEmpty())
        return {false, QStringLiteral("ファイルが指定されていません")};
    const LoadedPicture loaded = Picture::load(path, kBackgroundColour, readOther);
    if (loaded.result != LoadResult::Ok)
        return {false, pictureFailure(path, loaded.reason)};
    return {true, QString()};
}

} // namespace zentora::wallpaper
