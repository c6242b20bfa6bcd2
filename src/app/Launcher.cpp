#include "app/Launcher.h"

#include "app/Arguments.h"
#include "app/CommandLine.h"
#include "app/Modules.h"
#include "app/NoAutolaunch.h"
#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/DesktopWallpaperSetter.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace zentora::app {

namespace {

using RunWindow = int (*)(int argc, char **argv);

// An X server that answers at all does so well within this.
constexpr qint64 kLeastScreenCheckMs = 500;
using MakeCommandLineWindows = CommandLineUi *(*)(int *argc, char **argv, QString *reason);

void printError(const QByteArray &line)
{
    std::fputs(line.constData(), stderr);
}

// The windows' module, loaded once, or why it could not be.
struct GuiModule {
    LoadedModule module;
    QString reason;

    static GuiModule load()
    {
        GuiModule gui{loadModule(QString::fromLatin1(kGuiModule)), QString()};
        if (!gui.module)
            gui.reason = gui.module.reason;
        return gui;
    }
    template <class F> F entry(const char *name)
    {
        const auto f = reinterpret_cast<F>(module.symbol(name));
        if (!f && reason.isEmpty())
            reason = QStringLiteral("the windows' module has no ") + QLatin1String(name);
        return f;
    }
};

// The command line's windows from the module, loaded the first time one is
// asked for; its reason when it could not be, each time.
class CommandLineWindowsLoader final {
public:
    CommandLineWindowsLoader(int &argc, char **argv)
        : m_argc(argc)
        , m_argv(argv)
    {
    }
    WindowsOrReason operator()()
    {
        if (!m_module) {
            m_module = std::make_unique<GuiModule>(GuiModule::load());
            if (const auto make
                = m_module->entry<MakeCommandLineWindows>("zentoraCommandLineWindows")) {
                QString reason;
                m_windows.reset(make(&m_argc, m_argv, &reason));
                if (!m_windows)
                    m_module->reason = reason;
            }
        }
        return {m_windows.get(), m_module->reason};
    }

private:
    int &m_argc;
    char **m_argv;
    std::unique_ptr<GuiModule> m_module;
    std::unique_ptr<CommandLineUi> m_windows;
};

int restore()
{
    const wallpaper::ApplyResult restored
        = wallpaper::DesktopWallpaperSetter(wallpaper::Environment::fromProcess(),
                                            &makeLoadedBackend, &readOtherFormatLoaded)
              .restore(15000);
    if (!restored.ok)
        printError(reasonLine(restored.reason));
    return restored.ok ? 0 : 1;
}

// The command-line mode: no window, and the windows' module only if a
// dialog or a message must be shown.
int setPicture(int &argc, char **argv, const QString &argument)
{
    const std::shared_ptr<CommandLineWindowsLoader> windows
        = std::make_shared<CommandLineWindowsLoader>(argc, argv);
    const wallpaper::Environment env = wallpaper::Environment::fromProcess();
    wallpaper::DesktopWallpaperSetter setter(env, &makeLoadedBackend, &readOtherFormatLoaded);
    CommandLineContext ctx(setter);
    ctx.settingsFile
        = settingsFileOf(programDir(), qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
    ctx.workingDir = QDir::currentPath();
    // Asked once, and only when something is to be shown: after an apply
    // that found the X server stopped it gets what is left of the request's
    // time (the server costs that time once, not twice), and never less
    // than a healthy server needs.
    const QDeadlineTimer started(wallpaper::kRequestTimeLimitMs);
    ctx.screenSeen = [env, started, seen = std::optional<bool>()]() mutable {
        if (!seen)
            seen = someoneSees(
                env,
                QDeadlineTimer(std::max<qint64>(started.remainingTime(), kLeastScreenCheckMs)));
        return *seen;
    };
    ctx.windows = [windows] { return (*windows)(); };
    ctx.printError = printError;
    return runCommandLine(ctx, argument);
}

int openWindow(int argc, char **argv)
{
    GuiModule gui = GuiModule::load();
    const auto run = gui.module ? gui.entry<RunWindow>("zentoraRunWindow") : nullptr;
    if (!run) {
        printError(reasonLine(gui.reason));
        return 1;
    }
    return run(argc, argv);
}

} // namespace

int runProgram(int argc, char *argv[])
{
    keepFromAutolaunchingABus();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    const Invocation invocation = parseArguments(arguments);
    switch (invocation.kind) {
    case Invocation::Kind::Help:
        std::fputs(usageText().constData(), stdout);
        return 0;
    case Invocation::Kind::Version:
        std::puts("Zentora 1.01");
        return 0;
    case Invocation::Kind::Restore:
        return restore();
    case Invocation::Kind::BadOption:
        // Never taken for a file name, and no window for it.
        printError(reasonLine(QStringLiteral("不明なオプションです: ") + invocation.argument));
        printError(usageText());
        return 2;
    case Invocation::Kind::Picture:
        return setPicture(argc, argv, invocation.argument);
    case Invocation::Kind::Window:
        break;
    }
    return openWindow(argc, argv);
}

} // namespace zentora::app
