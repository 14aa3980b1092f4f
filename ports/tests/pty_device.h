#pragma once
// String helpers over the shared pseudo-terminal and port-map rigs for the
// parallel and USB port tests: the port opens the slave through the port map,
// the test plays the printer on the master.
#include <filesystem>
#include <string>

#include "platform/pty_pair.h"
#include "ports/tests/com_rig.h"

namespace qv::testing_support {

class PtyDevice : public PtyPair {
public:
    void Send(const std::string& bytes) { PtyPair::Send(std::vector<unsigned char>(bytes.begin(), bytes.end())); }
    // What the port wrote, waiting up to `ms` for `want` bytes.
    std::string Take(std::size_t want, int ms = 3000)
    {
        const auto got = Receive(want, ms);
        return std::string(got.begin(), got.end());
    }
};

// Descriptors open in this process (to show that nothing leaked).
inline int OpenDescriptorCount()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

} // namespace qv::testing_support
