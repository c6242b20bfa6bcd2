#include "app/Modules.h"

#include "ModuleBuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace zentora::app {

void *LoadedModule::symbol(const char *name) const
{
    return handle ? dlsym(handle, name) : nullptr;
}

QString moduleFolder(const QString &fileName)
{
    const QString programDir
        = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    if (QFileInfo::exists(QDir(programDir).filePath(fileName)))
        return programDir;
    return QDir::cleanPath(
        QDir(programDir).filePath(QStringLiteral(ZENTORA_MODULEDIR_FROM_BINDIR)));
}

LoadedModule loadModuleAt(const QString &path)
{
    // Symbols stay local: the module brings its own copy of what it links.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {nullptr,
                QStringLiteral("モジュール ") + path + QStringLiteral(" を読み込めません: ")
                    + QString::fromLocal8Bit(dlerror())};
    using Build = const char *(*)();
    const auto build = reinterpret_cast<Build>(dlsym(handle, kModuleBuildSymbol));
    const QString theirs = build ? QString::fromUtf8(build()) : QStringLiteral("不明");
    const QString ours = QString::fromUtf8(zentora::moduleBuild());
    if (theirs != ours) {
        // Left loaded, never called: unloading code that registered things
        // with Qt on loading is riskier than keeping it.
        return {nullptr,
                QStringLiteral("モジュール %1 はこのプログラムと一緒に作られたものでは"
                               "ないため、使えません (モジュールは %2、プログラムは "
                               "%3)。Zentora をインストールし直してください。")
                    .arg(path, theirs, ours)};
    }
    return {handle, QString()};
}

LoadedModule loadModule(const QString &fileName)
{
    return loadModuleAt(QDir(moduleFolder(fileName)).filePath(fileName));
}

} // namespace zentora::app
