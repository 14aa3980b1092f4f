/*
 * Keeps one running instance by an exclusive lock on a file, and passes a raise request over a
 * local socket with the same base path. A start calls Acquire first; the holder of the lock goes
 * on to Listen, while a start that finds it taken can use AskToRaise. The exchange is one line
 * each way, "raise" answered by "raised" or "raised restored", after which the first instance
 * disconnects. Release ends both parts, and the destructor calls it.
 */
#include "flashtool/ui/single_instance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

SingleInstance::SingleInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent), base_(folder + QLatin1Char('/') + name)
{
}

SingleInstance::~SingleInstance()
{
    Release();
}

namespace {

// Why a lock file that opened is no lock of ours; empty when it is one.
QString NotOurLock(int fd)
{
    // Looks at the open descriptor rather than the path, so the file tested is the very one that
    // gets locked.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a plain file");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user (uid %1)").arg(st.st_uid);
    return {};
}

QString OpenFailure(int error)
{
    switch (error) {
    // Opening a folder for writing gives EISDIR, and O_NOFOLLOW turns a link as the last path part
    // into ELOOP; the system's own wording for these would puzzle a user.
    case EISDIR: return QStringLiteral("it is a folder");
    case ELOOP: return QStringLiteral("it is a link");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

// Expects that no lock is held yet, since fd_ is overwritten. After Acquired the descriptor stays
// open; after the other results fd_ is -1. AlreadyRunning leaves Failure() empty, as it is no
// error.
SingleInstance::State SingleInstance::Acquire()
{
    failure_.clear();
    const QByteArray path = QFile::encodeName(LockPath());
    // Non-blocking: a FIFO placed there must not hold the start.
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0) {
        failure_ = OpenFailure(errno);
        return State::Failed;
    }
    State state = State::Failed;
    failure_ = NotOurLock(fd_);
    if (failure_.isEmpty()) {
        // The lock hangs on the open descriptor, so returning without closing is what holds it.
        // The kernel drops it when the process ends, even by a crash, and a lock file left on disk
        // blocks nobody.
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            return State::Acquired;
        if (errno == EWOULDBLOCK)
            state = State::AlreadyRunning;
        else
            failure_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    ::close(fd_);
    fd_ = -1;
    return state;
}

// Call after Acquire answered Acquired, because it removes whatever socket file is there. If
// listening fails, server_ stays set until Release deletes it.
bool SingleInstance::Listen(std::function<bool()> raise)
{
    raise_ = std::move(raise);
    // The lock is ours, so a socket file left there belongs to an ended instance.
    QLocalServer::removeServer(SocketPath());
    server_ = new QLocalServer(this);
    // Has to come before listen(), which creates the socket with these access rights.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(SocketPath()))
        return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied.
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                // A request may arrive in pieces; without a full line this waits for the next
                // readyRead.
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

// Blocks the caller and needs no event loop. The time limit is tested between waits, so the call
// can overrun it: with 1000 ms, a connection attempt begun at 900 may last until about 1400.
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
            // A peer that hangs up also ends the wait; a full line it sent before that is still
            // read below.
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

// The server goes before the lock, so a new instance that gets the lock cannot have its fresh
// socket file removed by this one. A second call finds nothing left to do.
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
