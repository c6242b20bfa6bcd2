// The session bus of a DesktopSession from outside: who owns a name, and
// services taken away and given back.
#include "DesktopSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>

#include <signal.h>

namespace test {

QString DesktopSession::serviceFolder() const
{
    return m_dir->filePath(QStringLiteral("services"));
}

qint64 DesktopSession::busNameOwnerPid(const QString &name) const
{
    const QString connection = QStringLiteral("owner-pid-%1").arg(quintptr(this));
    qint64 pid = 0;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, connection);
        const QDBusReply<uint> reply = bus.interface()->servicePid(name);
        if (reply.isValid())
            pid = reply.value();
    }
    QDBusConnection::disconnectFromBus(connection);
    return pid;
}

bool DesktopSession::setServiceAvailable(const QString &name, bool available)
{
    const QString link = QDir(serviceFolder()).filePath(name + QStringLiteral(".service"));
    if (available) {
        if (!QFile::link(QStringLiteral("/usr/share/dbus-1/services/") + name
                             + QStringLiteral(".service"),
                         link))
            return false;
    } else {
        QFile::remove(link);
    }
    const QString connection = QStringLiteral("reload-%1").arg(quintptr(this));
    bool ok = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, connection);
        ok = bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                     QStringLiteral("/org/freedesktop/DBus"),
                                                     QStringLiteral("org.freedesktop.DBus"),
                                                     QStringLiteral("ReloadConfig")))
                 .type()
            == QDBusMessage::ReplyMessage;
    }
    QDBusConnection::disconnectFromBus(connection);
    if (!available) {
        if (const qint64 pid = busNameOwnerPid(name); pid > 0) {
            ::kill(pid_t(pid), SIGTERM);
            waitFor([&] { return busNameOwnerPid(name) == 0; }, 5000);
        }
    }
    return ok;
}

} // namespace test
