/*
 * Maps an errno value to a Japanese sentence for the user, with related codes sharing one text and
 * the rest falling through to a general message.
 */
#include "store/SystemErrors.h"

#include <cerrno>
#include <cstring>

namespace zentora::store {

QString reasonText(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが許可されていません。");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空き容量が足りません。");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです。");
    case ENOTDIR:
        return QStringLiteral("パスの途中にフォルダではないものがあります。");
    case EISDIR:
        return QStringLiteral("ファイルではなくフォルダです。");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます。");
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダが見つかりません。");
    case ENAMETOOLONG:
        return QStringLiteral("パスが長すぎます。");
    case ELOOP:
        return QStringLiteral("シンボリックリンクが多すぎます。");
    case EIO:
        return QStringLiteral("入出力エラーが起きました。");
    default:
        break;
    }
    // The number is filled in before the system's text, so a percent sequence inside that text is
    // not taken for a placeholder.
    return QStringLiteral("システムのエラーです (%1: %2)。")
        .arg(err)
        .arg(QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace zentora::store
