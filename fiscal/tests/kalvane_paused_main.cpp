// Kalvane as built, able to pause at one point of its start: the point named
// by KALVANE_PAUSE_AT is reported on standard error, then the process stops
// itself (SIGSTOP) until the test has sent its signal and continues it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fiscal/ui/kalvane_program.h"

int main(int argc, char** argv)
{
    const char* at = std::getenv("KALVANE_PAUSE_AT");
    const std::string pauseAt = at ? at : "";
    return kv::RunKalvane(argc, argv, kv::EmbeddedRomburn(), [pauseAt](const char* stage) {
        if (pauseAt != stage)
            return;
        std::fprintf(stderr, "paused at %s\n", stage);
        std::fflush(stderr);
        ::raise(SIGSTOP);
    });
}
