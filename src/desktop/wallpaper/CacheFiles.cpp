#include "desktop/wallpaper/CacheFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace zentora::wallpaper {

namespace {

QString hashName(QCryptographicHash &hash)
{
    return QString::fromLatin1(hash.result().toHex().left(20));
}

bool prepare(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Removes what earlier requests left under `prefix`, all but the names `keep`.
void removeOthers(const QString &folder, const QString &prefix, const QStringList &keep)
{
    QDir dir(folder);
    const QStringList names
        = dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : names) {
        if (!keep.contains(name))
            dir.remove(name);
    }
}

} // namespace

CacheFile contentLink(const QString &folder, const QString &prefix, const QString &target,
                      const QByteArray &content, bool keepOthers)
{
    if (!prepare(folder))
        return {QString(), QStringLiteral("cannot make the folder ") + folder};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(target.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(content);
    QString suffix = QFileInfo(target).suffix().toLower();
    const bool plainSuffix = !suffix.isEmpty() && suffix.size() <= 8
        && std::all_of(suffix.cbegin(), suffix.cend(), [](QChar c) {
               return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                   || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
           });
    const QString name
        = prefix + hashName(hash) + (plainSuffix ? QLatin1Char('.') + suffix : QString());
    const QString link = QDir(folder).filePath(name);
    if (QFileInfo(link).symLinkTarget() != target) {
        QFile::remove(link);
        if (!QFile::link(target, link))
            return {QString(), QStringLiteral("cannot make the link ") + link};
    }
    if (!keepOthers)
        removeOthers(folder, prefix, {name});
    return {link, QString()};
}

CacheFile contentImage(const QString &folder, const QString &prefix, const QByteArray &key,
                       const std::function<QByteArray()> &render, bool keepOthers,
                       const QString &suffix)
{
    if (!prepare(folder))
        return {QString(), QStringLiteral("cannot make the folder ") + folder};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(key);
    const QString name = prefix + hashName(hash) + suffix;
    const QString file = QDir(folder).filePath(name);
    if (!QFileInfo::exists(file)) {
        const QByteArray bytes = render();
        QSaveFile out(file);
        if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()
            || !out.commit())
            return {QString(), QStringLiteral("cannot write ") + file};
    }
    if (!keepOthers)
        removeOthers(folder, prefix, {name});
    return {file, QString()};
}

void removeOtherCacheFiles(const QString &folder, const QString &prefix, const QString &keep)
{
    removeOthers(folder, prefix, {QFileInfo(keep).fileName()});
}

void removeOtherCacheFiles(const QString &folder, const QString &prefix, const QStringList &keep)
{
    QStringList names;
    for (const QString &path : keep)
        names << QFileInfo(path).fileName();
    removeOthers(folder, prefix, names);
}

} // namespace zentora::wallpaper
