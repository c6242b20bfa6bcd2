#include "desktop/wallpaper/Backend.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace zentora::wallpaper {

QString backgroundColourName()
{
    return QStringLiteral("#%1").arg(kBackgroundColour, 6, 16, QLatin1Char('0'));
}

QString ProcessRunner::findProgram(const QString &program) const
{
    return QStandardPaths::findExecutable(program,
                                          m_env.path.split(QLatin1Char(':'), Qt::SkipEmptyParts));
}

RunResult ProcessRunner::run(const QString &program, const QStringList &arguments,
                             int timeoutMs) const
{
    if (timeoutMs <= 0)
        timeoutMs = msLeft(m_deadline);
    const QDeadlineTimer end(timeoutMs); // starting and running together
    RunResult result;
    const QString executable = findProgram(program);
    if (executable.isEmpty()) {
        result.reason = program + QStringLiteral(" is not installed");
        return result;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto pass = [&](const char *name, const QString &value) {
        if (value.isEmpty())
            environment.remove(QLatin1String(name));
        else
            environment.insert(QLatin1String(name), value);
    };
    pass("PATH", m_env.path);
    pass("HOME", m_env.home);
    pass("DISPLAY", m_env.display);
    pass("WAYLAND_DISPLAY", m_env.waylandDisplay);
    pass("SWAYSOCK", m_env.swaySock);
    pass("DBUS_SESSION_BUS_ADDRESS", m_env.dbusSessionBusAddress);
    pass("XDG_CONFIG_HOME", m_env.xdgConfigHome);
    pass("XDG_CACHE_HOME", m_env.xdgCacheHome);
    pass("XDG_RUNTIME_DIR", m_env.xdgRuntimeDir);

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(executable, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        result.reason = program + QStringLiteral(" did not start: ") + process.errorString();
        return result;
    }
    if (!process.waitForFinished(msLeft(end))) {
        process.kill();
        process.waitForFinished(1000);
        result.reason = program + QStringLiteral(" did not finish within %1 ms").arg(timeoutMs);
        return result;
    }
    result.output = process.readAllStandardOutput();
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit)
        result.reason = program + QStringLiteral(" crashed");
    else if (process.exitCode() != 0)
        result.reason = program + QStringLiteral(" exited with status %1").arg(process.exitCode());
    else
        result.ok = true;
    if (!result.ok && !errors.isEmpty())
        result.reason += QStringLiteral(": ") + errors;
    return result;
}

} // namespace zentora::wallpaper
