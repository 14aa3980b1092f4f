#pragma once
// A pseudo-terminal standing in for a printer device: the port opens the
// slave through the port map, the test plays the printer on the master.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace qvtest {

class PtyDevice {
public:
    PtyDevice()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            slave_ = ptsname(master_);
    }
    ~PtyDevice() { CloseMaster(); }
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    bool Ok() const { return master_ >= 0 && !slave_.empty(); }
    const std::string& SlavePath() const { return slave_; }
    void CloseMaster()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

    void Send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
    // What the port wrote, waiting up to `ms` for `want` bytes.
    std::string Take(std::size_t want, int ms = 3000)
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < want && std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buf[4096];
                const ssize_t n = read(master_, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, static_cast<std::size_t>(n));
            }
        }
        return got;
    }

private:
    int master_ = -1;
    std::string slave_;
};

// A private port map folder ($QV_PORT_DIR) for one test.
class PortMapDir {
public:
    PortMapDir()
    {
        char tmpl[] = "/tmp/qvportsXXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("QV_PORT_DIR", dir_.c_str(), 1);
    }
    ~PortMapDir()
    {
        unsetenv("QV_PORT_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void Map(const std::string& name, const std::string& target)
    {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(dir_) / name, ec);
        std::filesystem::create_symlink(target, std::filesystem::path(dir_) / name, ec);
    }
    const std::string& Path() const { return dir_; }

private:
    std::string dir_;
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

} // namespace qvtest
