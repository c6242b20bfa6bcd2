#include "app/CommandLine.h"
#include "app/QtPlatform.h"
#include "app/SessionEnd.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "desktop/Prompts.h"
#include "desktop/wallpaper/DesktopWallpaperSetter.h"
#include "desktop/wallpaper/LastWallpaper.h"
#include "desktop/wallpaper/QtPictureReader.h"
#include "desktop/wallpaper/Screen.h"
#include "ui/MainWindow.h"
#include "ui/PlacementDialog.h"
#include "ui/ProgramIcon.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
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
        // Qt's own dialogs (file, colour) in Japanese like the rest.
        if (m_translator.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"),
                              QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&m_translator);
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

} // namespace

int runWindow(int argc, char *argv[])
{
    GuiHolder gui(argc, argv);
    desktop::QtPrompts prompts;
    // The desktops' backends that need GIO are loaded when one is tried, not
    // before the window shows.
    wallpaper::DesktopWallpaperSetter setter(wallpaper::Environment::fromProcess(),
                                             &wallpaper::makeLoadedBackend,
                                             &wallpaper::readOtherFormatWithQt);
    StartupContext ctx{prompts, setter};
    ctx.programDir = programDir();
    ctx.configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    ctx.home = QDir::homePath();
    ctx.workingDir = QDir::currentPath();
    ctx.lastWallpaperFile = wallpaper::lastWallpaperFile(wallpaper::Environment::fromProcess());
    // A message box nobody sees would wait forever: stderr instead.
    ctx.ensureGui = [] {
        return wallpaper::screenOf(wallpaper::Environment::fromProcess())
            == wallpaper::Screen::Visible;
    };
    ctx.headlessMessage = [](const QString &text, const QString &caption) {
        std::fputs(headlessLine(text, caption).constData(), stderr);
    };

    if (!gui.ensure()) {
        if (!gui.problem().isEmpty())
            std::fputs(("zentora: " + gui.problem() + '\n').toLocal8Bit().constData(), stderr);
        else
            std::fputs("zentora: 画面に接続できません (DISPLAY "
                       "が設定されていないか、その画面が応答しません)。\n",
                       stderr);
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

namespace {

// The command line's windows, for the program that loaded this module to set
// a wallpaper: the GUI application comes up with the first of them.
class ModuleCommandLineUi final : public CommandLineUi {
public:
    ModuleCommandLineUi(int &argc, char **argv)
        : m_gui(argc, argv)
    {
    }
    bool canShow() override
    {
        // A message box nobody sees would wait forever: stderr instead.
        return wallpaper::screenOf(wallpaper::Environment::fromProcess())
            == wallpaper::Screen::Visible;
    }
    void stop(const QString &text, const QString &caption) override
    {
        if (!ensure()) {
            std::fputs(headlessLine(text, caption).constData(), stderr);
            return;
        }
        m_prompts.message(text, desktop::MessageStyle::StopOk, caption);
    }
    PlacementAnswer askPlacement(const QString &path, const QString &title) override
    {
        if (!ensure())
            return {std::nullopt, QStringLiteral("the screen did not answer")};
        ui::PlacementDialog dialog(path, title);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return {dialog.placement(), QString()};
    }

private:
    bool ensure()
    {
        const bool first = !QCoreApplication::instance();
        if (!m_gui.ensure())
            return false;
        if (first)
            QApplication::setWindowIcon(ui::programIcon());
        return true;
    }

    GuiHolder m_gui;
    desktop::QtPrompts m_prompts;
};

} // namespace

std::unique_ptr<CommandLineUi> makeWindowsCommandLineUi(int &argc, char **argv)
{
    return std::make_unique<ModuleCommandLineUi>(argc, argv);
}

} // namespace zentora::app
