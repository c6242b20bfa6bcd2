#include "ui/ApplyEntry.h"

#include "desktop/Prompts.h"
#include "desktop/wallpaper/PictureCheck.h"
#include "desktop/wallpaper/QtPictureReader.h"
#include "desktop/wallpaper/WallpaperSetter.h"
#include "ui/Logging.h"
#include "ui/PlacementDialog.h"

namespace zentora::ui {

namespace {

ApplyReport failed(desktop::Prompts &prompts, const QString &reason)
{
    // The design's message, and why as its second line.
    const QString failedText = QStringLiteral("壁紙の変更に失敗しました。");
    prompts.message(reason.isEmpty() ? failedText : failedText + QStringLiteral("\r\n") + reason,
                    desktop::MessageStyle::StopOk, QStringLiteral("エラー"));
    return {ApplyOutcome::Failed, reason};
}

} // namespace

ApplyReport applyEntry(const WallpaperRequest &request, wallpaper::WallpaperSetter &setter,
                       desktop::Prompts &prompts, QWidget *parent)
{
    if (!request.placement)
        return {};
    store::Placement placement = *request.placement;
    if (placement == store::Placement::AskEachTime) {
        // Never a question about a file that cannot be set.
        const wallpaper::PictureCheck picture
            = wallpaper::checkPicture(request.path, &wallpaper::readOtherFormatWithQt);
        if (!picture) {
            qCWarning(lcUi) << "not a picture to set:" << request.path << picture.reason;
            return failed(prompts, picture.reason);
        }
        PlacementDialog dialog(request.path, request.title, parent);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        placement = dialog.placement();
    }

    const wallpaper::ApplyResult result = setter.apply(request.path, placement);
    if (result.ok)
        return {ApplyOutcome::Applied, {}};
    qCWarning(lcUi) << "the wallpaper was not set:" << request.path << result.backend
                    << result.reason;
    return failed(prompts,
                  result.backend.isEmpty() ? result.reason
                                           : result.backend + QStringLiteral(": ") + result.reason);
}

} // namespace zentora::ui
