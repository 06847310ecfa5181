#include "SingleInstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace ui {

namespace {
constexpr int kTimeoutMs = 5000;
// A command line is at most this long; a peer that sends more is cut off.
constexpr qint64 kMaxMessage = 1 << 20;
}  // namespace

std::string SingleInstance::socketName(const std::string& key)
{
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256);
    return "zenithara-" + hash.toHex().left(16).toStdString();
}

bool SingleInstance::handOff(const std::string& name, const std::vector<std::string>& arguments)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(name));
    if (!socket.waitForConnected(kTimeoutMs)) return false;
    QByteArray message;
    for (const std::string& argument : arguments) {
        message += QByteArray::fromStdString(argument);
        message += '\0';
    }
    socket.write(message);
    bool ok = socket.waitForBytesWritten(kTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) ok = socket.waitForDisconnected(kTimeoutMs) && ok;
    return ok;
}

std::unique_ptr<SingleInstance> SingleInstance::listen(const std::string& name)
{
    std::unique_ptr<SingleInstance> instance(new SingleInstance);
    instance->server_ = new QLocalServer(instance.get());
    // Only this user may connect.
    instance->server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString serverName = QString::fromStdString(name);
    if (!instance->server_->listen(serverName)) {
        QLocalServer::removeServer(serverName);
        if (!instance->server_->listen(serverName)) return nullptr;
    }
    SingleInstance* self = instance.get();
    QObject::connect(self->server_, &QLocalServer::newConnection, self, [self] {
        while (QLocalSocket* socket = self->server_->nextPendingConnection()) {
            auto* received = new QByteArray;
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, received] {
                *received += socket->readAll();
                if (received->size() > kMaxMessage) socket->abort();
            });
            QObject::connect(socket, &QLocalSocket::disconnected, self, [self, socket, received] {
                *received += socket->readAll();
                std::vector<std::string> arguments;
                if (received->size() <= kMaxMessage)
                    for (const QByteArray& part : received->split('\0'))
                        if (!part.isEmpty()) arguments.push_back(part.toStdString());
                delete received;
                socket->deleteLater();
                if (self->onArguments) self->onArguments(arguments);
            });
        }
    });
    return instance;
}

SingleInstance::~SingleInstance() = default;

}  // namespace ui
