#include "app/CommandLine.h"
#include "app/CommandLineWindows.h"
#include "app/Modules.h"
#include "app/Notification.h"
#include "app/QtPlatform.h"
#include "app/SessionEnd.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "desktop/Activation.h"
#include "desktop/JapaneseQt.h"
#include "desktop/Prompts.h"
#include "desktop/wallpaper/DesktopWallpaperSetter.h"
#include "desktop/wallpaper/LastWallpaper.h"
#include "desktop/wallpaper/QtPictureReader.h"
#include "desktop/wallpaper/Screen.h"
#include "ui/MainWindow.h"
#include "ui/ProgramIcon.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include <cstdio>
#include <malloc.h>
#include <memory>

namespace zentora::app {

namespace {

// The GUI application, created only when something has to be shown.
class GuiHolder final {
public:
    GuiHolder(int &argc, char **argv)
        : m_argc(argc)
        , m_argv(argv)
    {
    }
    // False when there is no screen: Qt would abort the program.
    bool ensure()
    {
        if (QCoreApplication::instance())
            return true;
        const wallpaper::Environment env = wallpaper::Environment::fromProcess();
        if (wallpaper::screenOf(env) == wallpaper::Screen::Unreachable)
            return false;
        const PlatformChoice platform = platformForSession(
            env, qEnvironmentVariable("XDG_SESSION_TYPE"), platformPluginFolders());
        if (!platform.problem.isEmpty()) {
            m_problem = platform.problem;
            return false;
        }
        if (!platform.platform.isEmpty())
            qputenv("QT_QPA_PLATFORM", platform.platform.toLocal8Bit());
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        // No display name: Qt would add it to every caption ("… — Zentora").
        QApplication::setApplicationName(QStringLiteral("zentora"));
        // Lets Wayland desktops and docks match windows to the desktop entry.
        QGuiApplication::setDesktopFileName(QStringLiteral("org.zentora.Zentora"));
        // Qt's own dialogs (file, font, colour) in Japanese like the rest.
        (void)desktop::useJapanese(m_translator);
        return true;
    }
    QApplication *app() const { return m_app.get(); }
    // Why ensure() failed where the screen itself answers.
    [[nodiscard]] const QString &problem() const { return m_problem; }

private:
    int &m_argc;
    char **m_argv;
    QTranslator m_translator;
    std::unique_ptr<QApplication> m_app;
    QString m_problem;
};

// Why the GUI application did not come up.
QString noScreen(const GuiHolder &gui)
{
    if (!gui.problem().isEmpty())
        return gui.problem();
    return QStringLiteral(
        "画面に接続できません (DISPLAY が設定されていないか、その画面が応答しません)。");
}

// Where the screen answers but no window can be shown on it, stderr is not
// where the user looks: the desktop's notifications say it too.
void notifyNoWindow(const GuiHolder &gui)
{
    if (!gui.problem().isEmpty())
        (void)notifyUser(wallpaper::Environment::fromProcess(),
                         QStringLiteral("Zentora のウィンドウを表示できません"), gui.problem());
}

} // namespace

int runWindow(int argc, char *argv[])
{
    // Large blocks straight from and back to the system, never kept in the
    // heap: glibc otherwise raises its bound past the first large block
    // freed (a part of the catalogue's scan), and the blocks a large
    // catalogue makes and frees later stay in the process.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    GuiHolder gui(argc, argv);
    desktop::QtPrompts prompts;
    // The desktops' backends that need GIO are loaded when one is tried, not
    // before the window shows.
    wallpaper::DesktopWallpaperSetter setter(wallpaper::Environment::fromProcess(),
                                             &makeLoadedBackend, &wallpaper::readOtherFormatWithQt);
    StartupContext ctx{prompts, setter};
    ctx.programDir = programDir();
    ctx.configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    ctx.home = QDir::homePath();
    ctx.workingDir = QDir::currentPath();
    ctx.lastWallpaperFile = wallpaper::lastWallpaperFile(wallpaper::Environment::fromProcess());
    // Before the GUI comes up: Qt's X11 side takes DESKTOP_STARTUP_ID out of
    // the environment.
    ctx.activationToken = desktop::launchToken(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"),
                                               qEnvironmentVariable("DESKTOP_STARTUP_ID"));
    ctx.ensureGui = [] { return someoneSees(wallpaper::Environment::fromProcess()); };
    ctx.headlessMessage = [](const QString &text, const QString &caption) {
        std::fputs(messageLine(text, caption).constData(), stderr);
    };

    if (!gui.ensure()) {
        std::fputs(reasonLine(noScreen(gui)).constData(), stderr);
        notifyNoWindow(gui);
        return 1;
    }
    SingleInstance instance;
    ctx.instance = &instance;
    const std::unique_ptr<ui::MainWindow> window = runLoadStep(ctx);
    if (!window)
        return instance.outcome() == SingleInstance::Outcome::NoAnswer ? 1 : 0;
    endWithSession(window.get());
    window->show();
    return QApplication::exec();
}

WindowsOrReason makeCommandLineWindows(int &argc, char **argv)
{
    // The GUI application and the message boxes, alive as long as the
    // windows are.
    struct Held {
        Held(int &c, char **v)
            : gui(c, v)
        {
        }
        GuiHolder gui;
        desktop::QtPrompts prompts;
    };
    const auto held = std::make_shared<Held>(argc, argv);
    if (!held->gui.ensure()) {
        notifyNoWindow(held->gui);
        return {nullptr, noScreen(held->gui)};
    }
    QApplication::setWindowIcon(ui::programIcon());
    return {new CommandLineWindows(held->prompts, held), QString()};
}

} // namespace zentora::app
