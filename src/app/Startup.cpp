#include "app/Startup.h"

#include "app/Logging.h"
#include "app/SingleInstance.h"
#include "desktop/Prompts.h"
#include "desktop/wallpaper/QtPictureReader.h"
#include "layout/Layout.h"
#include "layout/Twips.h"
#include "store/Catalogue.h"
#include "store/SafeFile.h"
#include "store/Settings.h"
#include "ui/MainWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

namespace zentora::app {

namespace {

bool hasGui()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Keeps the busy pointer up for the load step and puts the default pointer
// back however the step ends.
class BusyPointer final {
public:
    BusyPointer()
        : m_on(hasGui())
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyPointer()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

private:
    bool m_on;
};

// Messages and dialogs always come up with the default pointer.
void defaultPointer()
{
    if (hasGui()) {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
}

// The folder the help file is installed in, relative to the program's.
QString installedDataDir(const QString &programDir)
{
    const QString relative
        = QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(ZENTORA_DATADIR_FROM_BINDIR)));
    if (QFileInfo::exists(QDir(relative).filePath(store::kHelpFileName)))
        return relative;
    const QString located = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QStringLiteral("zentora/") + store::kHelpFileName);
    return located.isEmpty() ? relative : QFileInfo(located).absolutePath();
}

int screenDimensionTwips(bool width)
{
    if (hasGui()) {
        if (QScreen *s = QGuiApplication::primaryScreen()) {
            const QSize size = s->size();
            return layout::pixelsToTwips(width ? size.width() : size.height());
        }
    }
    return layout::pixelsToTwips(width ? 1920 : 1080);
}

} // namespace

store::Locations locateFiles(const StartupContext &ctx)
{
    const store::Locations files = store::resolveLocations(
        ctx.programDir, ctx.configHome, ctx.home, installedDataDir(ctx.programDir),
        [](const QString &p) { return QFileInfo::exists(p); });
    qCDebug(lcApp) << "settings" << files.settingsFile << "help" << files.helpFile;
    return files;
}

std::unique_ptr<ui::MainWindow> runLoadStep(StartupContext &ctx)
{
    BusyPointer busy;
    // Before anything is read: a copy that hands over has no use for the
    // catalogue, however large.
    if (ctx.instance && ctx.instance->handOverToRunningCopy(ctx.activationToken)) {
        if (ctx.instance->outcome() == SingleInstance::Outcome::NoAnswer) {
            // Never a second copy beside one that hangs: the user is told.
            const QString text
                = QStringLiteral("Zentora は既に起動していますが、応答がありません。");
            defaultPointer();
            if (ctx.ensureGui())
                ctx.prompts.message(text, desktop::MessageStyle::StopOk, QStringLiteral("中止"));
            else
                ctx.headlessMessage(text, QStringLiteral("中止"));
            return nullptr;
        }
        qCInfo(lcApp) << "another copy runs; it was asked to come to the front";
        return nullptr;
    }
    const store::Locations files = locateFiles(ctx);
    // The settings and the catalogue, in one reading of the file.
    store::Catalogue::Opened opened = store::Catalogue::open(files.settingsFile);
    const store::StoredSettings settings = store::readStoredSettings(
        opened.catalogue.systemValues(), screenDimensionTwips(true), screenDimensionTwips(false));

    auto window = std::make_unique<ui::MainWindow>(files, std::move(opened.catalogue), ctx.prompts,
                                                   ctx.setter);
    layout::adjustLayoutForFont(window.get(), window->designControls());
    window->applySettings(settings);
    window->followLastWallpaper(ctx.lastWallpaperFile);
    window->sizeAroundList();
    layout::centreOnScreen(window.get());
    window->setResizeEnabled(true);
    if (!opened.error.isEmpty()) {
        // Said once the window is up; nothing of the file is touched until
        // it can be read.
        const QString text = QStringLiteral("設定ファイルを読み込めませんでした。\r\n")
            + files.settingsFile + QStringLiteral("\r\n") + opened.error
            + QStringLiteral("\r\n壁紙の登録や設定の保存はできません。");
        QTimer::singleShot(0, window.get(), [prompts = &ctx.prompts, text] {
            prompts->message(text, desktop::MessageStyle::StopOk, QStringLiteral("エラー"));
        });
    }
    if (ctx.instance)
        QObject::connect(ctx.instance, &SingleInstance::activationRequested, window.get(),
                         &ui::MainWindow::bringToFront);
    return window;
}

} // namespace zentora::app
