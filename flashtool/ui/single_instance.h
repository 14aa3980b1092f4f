#pragma once
// One Romburn per user at a time: a lock file held for the process's life
// marks the running instance, and a local socket beside it lets a second
// instance ask the first to come to the front.
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace qv {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class State { Acquired, AlreadyRunning, Failed };

    // Lock and socket live in `folder`, one that only the user can write
    // (platform/runtime_folder.h).
    explicit SingleInstance(const QString& folder, const QString& name = QStringLiteral("RomburnMutex"),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock; the test and the take are one call, so two instances
    // started together cannot both pass. Failed: Failure() says why.
    State Acquire();
    const QString& Failure() const { return failure_; }
    // Starts answering raise requests (first instance, event loop needed).
    // The handler answers whether a minimised window was restored.
    bool Listen(std::function<bool()> raise);
    // Second instance: asks the running one to come to the front. Answers the
    // reply ("raised" or "raised restored"), empty when none came in time.
    QString AskToRaise(int timeoutMs) const;
    void Release();

    QString LockPath() const { return base_ + QStringLiteral(".lock"); }
    QString SocketPath() const { return base_ + QStringLiteral(".sock"); }

private:
    QString base_;
    QString failure_;
    int fd_ = -1;
    QLocalServer* server_ = nullptr;
    std::function<bool()> raise_;
};

} // namespace qv
