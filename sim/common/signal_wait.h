#pragma once
// How a simulator program serves until it is told to stop. The signals are
// blocked in the constructing thread, so it must be built before any thread
// starts: the threads inherit the mask and only Next() takes the signals, and
// one that comes while the program is still setting up waits for Next()
// instead of ending the program before it cleans up.
#include <signal.h>

#include <initializer_list>

namespace sim {

class SignalWait {
public:
    explicit SignalWait(std::initializer_list<int> signals = {SIGINT, SIGTERM});
    // Waits for the next of the signals and answers it.
    int Next();

private:
    sigset_t set_;
};

} // namespace sim
