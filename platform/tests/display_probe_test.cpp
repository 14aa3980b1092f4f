// Whether a display answers: real listening sockets stand in for the servers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "platform/display_probe.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

using testing_support::TempDir;

// One listening socket, open until Close or destruction. Nothing calls accept: the kernel
// completes a connection into the backlog, which is enough for a probe that connects. Each of
// Unix, Abstract and Tcp overwrites fd_, so an object takes only one of them.
class Listener {
public:
    ~Listener()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Unix(const std::string& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        return fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
    }
    // A name in the abstract namespace, where a local X server listens too.
    bool Abstract(const std::string& name)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The first byte of sun_path stays zero, which is what marks the name as abstract.
        std::memcpy(a.sun_path + 1, name.data(), name.size());
        // An abstract name ends where the length says, not at a zero byte: with sizeof a the
        // padding would become part of the name and a client using the exact name would miss it.
        const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        return fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(fd_, 4) == 0;
    }
    // A loopback port chosen by the system; answers it, or 0.
    int Tcp()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // sin_port is still zero at bind, so the kernel picks a free port; getsockname then writes
        // it into a.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return 0;
        return ntohs(a.sin_port);
    }
    void Close()
    {
        ::close(fd_);
        // Keeps the destructor from closing the same descriptor number again.
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

TEST(DisplayProbe, AnswersOnlyWhereAServerListens)
{
    TempDir dir;
    Listener wayland;
    ASSERT_TRUE(wayland.Unix(dir / "wayland-7"));
    Listener x;
    const int port = x.Tcp();
    ASSERT_GT(port, 6000);
    const std::string remote = "127.0.0.1:" + std::to_string(port - 6000) + ".0";
    Listener local;
    // Between 90000 and 99998: 6000 plus that exceeds 65535, so no TCP port can answer for it, and
    // the process id makes a clash between parallel runs unlikely.
    const int number = 90000 + ::getpid() % 9999;
    ASSERT_TRUE(local.Abstract("/tmp/.X11-unix/X" + std::to_string(number)));

    const struct {
        DisplayEnv env;
        bool reachable;
    } cases[] = {
        {{"", "", ""}, false},
        {{"", "wayland-7", dir.Path()}, true},
        {{"", dir / "wayland-7", ""}, true},
        {{"", "wayland-7", ""}, false}, // a relative socket needs the runtime folder
        {{"", "wayland-8", dir.Path()}, false},
        {{remote, "", ""}, true},
        {{":" + std::to_string(number), "", ""}, true},
        {{"unix:" + std::to_string(number) + ".0", "", ""}, true},
        {{":" + std::to_string(number + 1), "", ""}, false},
        {{"tcp/" + remote, "", ""}, true},
        {{"127.0.0.1:", "", ""}, false}, // no display number
        {{"garbage", "", ""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.display + " | " + c.env.waylandDisplay + " | " + c.env.runtimeDir);
        EXPECT_EQ(DisplayReachable(c.env), c.reachable);
    }
    // The same address now fails, so the earlier success came from the listener and not from the
    // form of the name.
    x.Close();
    EXPECT_FALSE(DisplayReachable({remote, "", ""}));
}

} // namespace
} // namespace qv
