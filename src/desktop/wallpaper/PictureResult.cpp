#include "desktop/wallpaper/PictureResult.h"

namespace zentora::wallpaper {

QString describe(LoadResult result)
{
    switch (result) {
    case LoadResult::Ok:
        return QStringLiteral("読み込める画像です");
    case LoadResult::Missing:
        return QStringLiteral("ファイルが見つかりません");
    case LoadResult::NotAFile:
        return QStringLiteral("通常のファイルではありません");
    case LoadResult::Unreadable:
        return QStringLiteral("ファイルを読み込めません");
    case LoadResult::NotAnImage:
        return QStringLiteral("画像ファイルではありません");
    case LoadResult::Unsupported:
        return QStringLiteral("この種類の画像には対応していません");
    case LoadResult::Broken:
        return QStringLiteral("画像のデータが壊れています");
    case LoadResult::Truncated:
        return QStringLiteral("画像のデータが途中で切れています");
    case LoadResult::TooLarge:
        return QStringLiteral("画像が大きすぎます");
    }
    return QString();
}

Verdict Verdict::of(LoadResult result, const QString &detail)
{
    QString reason = describe(result);
    if (!detail.isEmpty())
        reason += QStringLiteral("（") + detail + QStringLiteral("）");
    return {result, reason};
}

} // namespace zentora::wallpaper
