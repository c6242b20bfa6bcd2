#pragma once

#include <QDir>
#include <QProcessEnvironment>
#include <QString>

namespace zentora::test {

// The environment of the built program started by a test: nothing of the
// developer's own session, `home` as its home and runtime folder with the
// settings below it in config/, a UTF-8 locale, and PATH for the programs
// it runs. Tests add the display and platform they need.
inline QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return env;
}

} // namespace zentora::test
