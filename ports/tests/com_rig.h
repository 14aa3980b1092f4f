#pragma once
// A serial port rig for tests: a pseudo-terminal whose slave the port map
// names COM<n>, and a virtual-time host for the component's pauses and boxes.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fake_host.h"
#include "host.h"
#include "pty_pair.h"

namespace qvtest {

// Points QV_PORT_DIR at a private folder for the life of the object.
class ScopedPortDir {
public:
    ScopedPortDir()
    {
        char tmpl[] = "/tmp/qvports-XXXXXX";
        if (::mkdtemp(tmpl))
            dir_ = tmpl;
        ::setenv("QV_PORT_DIR", dir_.c_str(), 1);
    }
    ~ScopedPortDir()
    {
        ::unsetenv("QV_PORT_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScopedPortDir(const ScopedPortDir&) = delete;
    ScopedPortDir& operator=(const ScopedPortDir&) = delete;

    // Maps a port name (COM3, LPT1...) to a path, which need not exist.
    void Link(const std::string& name, const std::string& target)
    {
        std::error_code ec;
        std::filesystem::remove(dir_ / name, ec);
        std::filesystem::create_symlink(target, dir_ / name, ec);
    }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// COM<comNumber> is a fresh pty; the test holds the master.
struct ComRig {
    explicit ComRig(int comNumber = 7) : com(comNumber)
    {
        map.Link("COM" + std::to_string(com), pty.SlavePath());
    }
    std::uint8_t PortIndex() const { return static_cast<std::uint8_t>(com - 1); }

    qv::FakeHost host;
    qv::ScopedHost scoped{host};
    ScopedPortDir map;
    PtyPair pty;
    int com;
};

} // namespace qvtest
