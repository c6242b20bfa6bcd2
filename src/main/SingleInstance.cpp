#include "main/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QFileInfo>

#include <unistd.h>

namespace zentora {

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
constexpr int kTimeoutMs = 1000;
} // namespace

QString SingleInstance::defaultName()
{
    // The user's runtime folder where there is one (private to the user and
    // cleared at logout); else a name in the system's socket folder.
    const QString name = QStringLiteral("zentora-%1").arg(::getuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QLatin1Char('/') + name + QStringLiteral(".socket");
    return name;
}

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent), m_name(name.isEmpty() ? defaultName() : std::move(name))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::askRunningCopy()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(kTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::handOverToRunningCopy()
{
    if (askRunningCopy())
        return true;

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (m_server->listen(m_name))
        return false;
    // Either a copy started at the same moment won the name, or a crashed
    // copy left its socket behind.
    if (askRunningCopy())
        return true;
    QLocalServer::removeServer(m_name);
    m_server->listen(m_name);
    return false;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one request is understood; anything else is ignored.
            if (socket->bytesAvailable() > 64) {
                socket->abort();
                return;
            }
            if (socket->canReadLine() && socket->readLine() == kActivate)
                emit activationRequested();
        });
    }
}

} // namespace zentora
