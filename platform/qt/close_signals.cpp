#include "platform/qt/close_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qv {

namespace {

int g_pipe[2] = {-1, -1};

constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

CloseOnSignal::CloseOnSignal(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal))
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // one instance per process; without a pipe signals keep their default
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int sig : kCloseSignals)
        ::sigaction(sig, &sa, nullptr);
}

CloseOnSignal::~CloseOnSignal()
{
    if (!notifier_)
        return;
    for (const int sig : kCloseSignals)
        ::signal(sig, SIG_DFL);
    delete notifier_;
    notifier_ = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void CloseOnSignal::Drain()
{
    char buf[64];
    while (::read(g_pipe[0], buf, sizeof buf) > 0) {}
    if (onSignal_)
        onSignal_();
}

} // namespace qv
