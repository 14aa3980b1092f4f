/*
 * Probes by really connecting: a candidate socket is opened, connected and closed at once, with
 * nothing sent. The environment is read into one struct, the Wayland socket is tried first, then
 * the X display name is split into host and number for the Unix or TCP probe. The first success
 * ends the search, and no result is kept between calls.
 */
#include "platform/display_probe.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qv {

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// `abstractName`: the name lives in the abstract namespace (leading NUL).
bool UnixSocketAnswers(const std::string& path, bool abstractName)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t offset = abstractName ? 1 : 0;
    // The name must stay shorter than the array, so the zeroed struct still ends it with a NUL: in
    // a 108-byte array 107 characters fit, or 106 after an abstract name's leading NUL.
    if (path.empty() || path.size() + offset >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The length counts the name's exact bytes, because trailing zeros would become part of an
    // abstract name and match no server.
    const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
    ::close(fd);
    return ok;
}

bool TcpAnswers(const std::string& host, int port, int waitMs)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0)
        return false;
    bool ok = false;
    for (addrinfo* a = list; a && !ok; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            // A non-blocking connect reports its result later: a ready descriptor only means the
            // attempt ended, and SO_ERROR tells success from refusal. The wait applies to each
            // address, so with 2000 ms three silent ones take about 6 seconds.
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t len = sizeof error;
            ok = ::poll(&p, 1, waitMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        }
        ::close(fd);
    }
    ::freeaddrinfo(list);
    return ok;
}

bool XDisplayAnswers(const std::string& display)
{
    // The caller has ruled out an empty name, which front() needs. Without a colon, rfind gives
    // npos and the whole name is the path.
    if (display.front() == '/')
        return UnixSocketAnswers(display.substr(0, display.rfind(':')), false);
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    // For "tcp/box:10.0" the host becomes "box" and the number 10, so TCP port 6010 is tried; the
    // screen after the dot is ignored.
    std::string host = display.substr(0, colon);
    const std::size_t slash = host.find('/');
    if (slash != std::string::npos)
        host = host.substr(slash + 1); // "protocol/host"
    const std::string rest = display.substr(colon + 1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 5)
        return false;
    const int number = std::atoi(rest.substr(0, digits).c_str());
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        return UnixSocketAnswers(path, true) || UnixSocketAnswers(path, false);
    }
    return TcpAnswers(host, 6000 + number, 2000);
}

} // namespace

DisplayEnv DisplayEnvOfProcess()
{
    return DisplayEnv{Env("DISPLAY"), Env("WAYLAND_DISPLAY"), Env("XDG_RUNTIME_DIR")};
}

bool DisplayReachable(const DisplayEnv& env)
{
    if (!env.waylandDisplay.empty()) {
        // A relative name without a runtime folder gives an empty path, which the probe refuses,
        // so the X display still gets its turn.
        const std::string path = env.waylandDisplay.front() == '/' ? env.waylandDisplay
            : env.runtimeDir.empty()                               ? std::string()
                                                                   : env.runtimeDir + "/" + env.waylandDisplay;
        if (UnixSocketAnswers(path, false))
            return true;
    }
    return !env.display.empty() && XDisplayAnswers(env.display);
}

bool DisplayMissing()
{
    return Env("QT_QPA_PLATFORM").empty() && !DisplayReachable(DisplayEnvOfProcess());
}

} // namespace qv
