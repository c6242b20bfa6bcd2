#include "app/Logging.h"
#include "app/Modules.h"

namespace zentora::app {

using wallpaper::DecodedPixels;
using wallpaper::LoadResult;
using wallpaper::Verdict;

namespace {

using ReadPicture = void (*)(const QByteArray &bytes, const QByteArray &format, quint32 background,
                             DecodedPixels *out);

} // namespace

DecodedPixels readOtherFormatLoaded(const QByteArray &bytes, const QByteArray &format,
                                    quint32 background)
{
    const LoadedModule module = loadModule(QString::fromLatin1(kPicturesModule));
    const auto read
        = module ? reinterpret_cast<ReadPicture>(module.symbol("zentoraReadPicture")) : nullptr;
    if (!read) {
        const QString why
            = module ? QStringLiteral("the pictures' module has no reader") : module.reason;
        qCWarning(lcApp).noquote() << why;
        return {Verdict::of(LoadResult::Unsupported,
                            QString::fromLatin1(format.toUpper())
                                + QStringLiteral("を読むモジュールがありません")),
                0,
                0,
                {}};
    }
    DecodedPixels out;
    read(bytes, format, background, &out);
    return out;
}

} // namespace zentora::app
