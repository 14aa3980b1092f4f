#include "platform/qt/close_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qv {

namespace {

int g_pipe[2] = {-1, -1};
bool g_forLife = false; // caught until the process ends
bool g_watched = false; // a CloseOnSignal reads the pipe

constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// Without a pipe the signals keep their default.
bool Catch()
{
    if (g_pipe[0] >= 0)
        return true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int sig : kCloseSignals)
        ::sigaction(sig, &sa, nullptr);
    return true;
}

} // namespace

void CatchCloseSignals()
{
    g_forLife = Catch();
}

CloseOnSignal::CloseOnSignal(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal))
{
    if (g_watched || !Catch())
        return; // one instance per process
    g_watched = true;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
}

CloseOnSignal::~CloseOnSignal()
{
    if (!notifier_)
        return;
    delete notifier_;
    notifier_ = nullptr;
    g_watched = false;
    if (g_forLife)
        return; // what comes now is swallowed: the program is ending anyway
    for (const int sig : kCloseSignals)
        ::signal(sig, SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool CloseOnSignal::Received()
{
    if (notifier_)
        Drain();
    return received_;
}

void CloseOnSignal::Drain()
{
    char buf[64];
    bool taken = false;
    while (::read(g_pipe[0], buf, sizeof buf) > 0)
        taken = true;
    if (!taken)
        return; // already taken by Received
    received_ = true;
    if (onSignal_)
        onSignal_();
}

} // namespace qv
