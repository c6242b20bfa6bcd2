#include "app/CommandLine.h"

#include "app/Logging.h"
#include "desktop/wallpaper/PictureCheck.h"
#include "desktop/wallpaper/Screen.h"
#include "desktop/wallpaper/WallpaperSetter.h"
#include "store/KeyedEntryFile.h"
#include "store/Paths.h"
#include "store/Profile.h"
#include "store/SafeFile.h"

#include <QDir>
#include <QFileInfo>

namespace zentora::app {

namespace {

const QString kFailed = QStringLiteral("壁紙の変更に失敗しました。");
const QString kError = QStringLiteral("エラー");
const QString kAbort = QStringLiteral("中止");

// Said on the standard error always, and in a message box when someone sees
// the screen.
void tell(CommandLineContext &ctx, const QString &text, const QString &caption)
{
    ctx.printError(messageLine(text, caption));
    if (!ctx.screenSeen())
        return;
    const WindowsOrReason ui = ctx.windows();
    if (ui.windows)
        ui.windows->stop(text, caption);
    else
        ctx.printError(reasonLine(ui.reason));
}

// The design's message, with the reason as its second line: on the screen
// and on stderr.
int failed(CommandLineContext &ctx, const QString &reason)
{
    tell(ctx, reason.isEmpty() ? kFailed : kFailed + QStringLiteral("\r\n") + reason, kError);
    return 1;
}

// The placement dialog's answer; none when it could not be shown.
std::optional<PlacementAnswer> ask(CommandLineContext &ctx, const QString &path)
{
    if (!ctx.screenSeen()) {
        tell(ctx,
             QStringLiteral("表示位置が登録されていないため、表示方法を選べる画面が必要です。"),
             kAbort);
        return std::nullopt;
    }
    const WindowsOrReason ui = ctx.windows();
    if (!ui.windows) {
        ctx.printError(reasonLine(ui.reason));
        return std::nullopt;
    }
    // The command line shows no title: it has not looked one up.
    PlacementAnswer answer = ui.windows->askPlacement(path, QString());
    if (!answer.failure.isEmpty()) {
        ctx.printError(reasonLine(answer.failure));
        return std::nullopt;
    }
    return answer;
}

// The placement stored for `path`, read straight from the settings file as
// the old program's profile read took it (the catalogue is never loaded in
// this mode: a large file is searched by several threads, each over its own
// part); an unregistered file is asked for. None: a stored digit that is no
// placement.
std::optional<store::Placement> storedPlacement(const QString &settingsFile, const QString &path)
{
    const store::KeyedRead read = store::readKeyedEntryFile(settingsFile, path);
    if (read.file.exists && !read.file.ok)
        qCWarning(lcApp) << "settings file not read:" << settingsFile << read.file.error;
    return read.entry.placement();
}

} // namespace

int runCommandLine(CommandLineContext &ctx, const QString &argument)
{
    const QString text = store::withoutTrailingSpaces(argument);
    if (text.trimmed().isEmpty())
        return 0;

    // The catalogue's keys are full paths.
    const QString path = QDir::cleanPath(QDir(ctx.workingDir).absoluteFilePath(text));
    if (!path.toLower().endsWith(QLatin1String(".bmp"))) {
        // Named as it was given, not as the full path it stands for.
        tell(ctx, QStringLiteral("拡張子が違います - ") + text, kAbort);
        return 1;
    }

    std::optional<store::Placement> placement = storedPlacement(ctx.settingsFile, path);
    if (!placement)
        return 0;
    if (*placement == store::Placement::AskEachTime) {
        // A file that cannot be set fails at once, before anything is asked.
        const wallpaper::PictureCheck picture = wallpaper::checkPicture(path, ctx.readOther);
        if (!picture)
            return failed(ctx, picture.reason);
        const std::optional<PlacementAnswer> answer = ask(ctx, path);
        if (!answer)
            return 1;
        if (!answer->placement)
            return 0;
        placement = answer->placement;
    }

    const wallpaper::ApplyResult result = ctx.setter.apply(path, *placement);
    if (result.ok)
        return 0;
    qCWarning(lcApp) << "the wallpaper was not set:" << path << result.backend << result.reason;
    return failed(ctx,
                  result.backend.isEmpty() ? result.reason
                                           : result.backend + QStringLiteral(": ") + result.reason);
}

QString settingsFileOf(const QString &programDir, const QString &configHome, const QString &home)
{
    return store::resolveLocations(programDir, configHome, home, QString(),
                                   [](const QString &p) { return QFileInfo::exists(p); })
        .settingsFile;
}

QString programDir()
{
    // Works before any QCoreApplication exists.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.canonicalFilePath()).absolutePath();
}

bool someoneSees(const wallpaper::Environment &env, QDeadlineTimer deadline)
{
    return wallpaper::screenOf(env, deadline) == wallpaper::Screen::Visible;
}

QByteArray messageLine(const QString &text, const QString &caption)
{
    return (QStringLiteral("zentora: ") + caption + QStringLiteral(": ")
            + QString(text).replace(QLatin1String("\r\n"), QLatin1String(" ")) + QLatin1Char('\n'))
        .toLocal8Bit();
}

QByteArray reasonLine(const QString &reason)
{
    return reason.isEmpty()
        ? QByteArray()
        : (QStringLiteral("zentora: ") + reason + QLatin1Char('\n')).toLocal8Bit();
}

} // namespace zentora::app
