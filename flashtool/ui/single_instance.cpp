#include "flashtool/ui/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv {

namespace {
QString RuntimeBase(const QString& name)
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir(QString::fromLocal8Bit(xdg)).exists())
        return QString::fromLocal8Bit(xdg) + QLatin1Char('/') + name;
    return QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(::getuid());
}
} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), base_(RuntimeBase(name))
{
}

SingleInstance::~SingleInstance()
{
    Release();
}

SingleInstance::State SingleInstance::Acquire()
{
    const QByteArray path = QFile::encodeName(LockPath());
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        return State::Failed;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
        return State::Acquired;
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
    return busy ? State::AlreadyRunning : State::Failed;
}

bool SingleInstance::Listen(std::function<bool()> raise)
{
    raise_ = std::move(raise);
    // The lock is ours, so a socket file left there belongs to an ended instance.
    QLocalServer::removeServer(SocketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(SocketPath()))
        return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                if (!peer->canReadLine())
                    return;
                const QByteArray request = peer->readLine().trimmed();
                if (request != "raise") {
                    peer->disconnectFromServer();
                    return;
                }
                const bool restored = raise_ ? raise_() : false;
                peer->write(restored ? "raised restored\n" : "raised\n");
                peer->flush();
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

QString SingleInstance::AskToRaise(int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    // The first instance takes its lock before it listens: keep trying a while.
    while (clock.elapsed() < timeoutMs) {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(500)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(500);
            while (!socket.canReadLine() && clock.elapsed() < timeoutMs
                   && socket.state() == QLocalSocket::ConnectedState)
                socket.waitForReadyRead(200);
            if (socket.canReadLine())
                return QString::fromLatin1(socket.readLine().trimmed());
            return {};
        }
        QThread::msleep(100);
    }
    return {};
}

void SingleInstance::Release()
{
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace qv
