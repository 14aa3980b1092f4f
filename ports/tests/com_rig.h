#pragma once
// A serial port rig for tests: a pseudo-terminal whose slave the port map
// names COM<n>, and a virtual-time host for the component's pauses and boxes.
#include <string>

#include "platform/fake_host.h"
#include "platform/host.h"
#include "platform/pty_pair.h"
#include "platform/scoped_port_map.h"

namespace qv::testing_support {

// COM<comNumber> is a fresh pty; the test holds the master.
struct ComRig {
    explicit ComRig(int comNumber = 7) : com(comNumber) { map.Link("COM" + std::to_string(com), pty.SlavePath()); }
    std::uint8_t PortIndex() const { return static_cast<std::uint8_t>(com - 1); }

    qv::FakeHost host;
    qv::ScopedHost scoped{host};
    ScopedPortMap map;
    PtyPair pty;
    int com;
};

} // namespace qv::testing_support
