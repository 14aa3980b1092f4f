/*
 * Blocks a set of signals and hands them out one by one through sigwait, which needs them blocked
 * to collect them.
 */
#include "sim/common/signal_wait.h"

#include <pthread.h>

namespace sim {

SignalWait::SignalWait(std::initializer_list<int> signals)
{
    sigemptyset(&set_);
    for (int s : signals)
        sigaddset(&set_, s);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
}

int SignalWait::Next()
{
    int sig = 0;
    while (sigwait(&set_, &sig) != 0) {}
    return sig;
}

} // namespace sim
