/*
 * Sends and receives management datagrams on one IPv4 UDP socket. The constructor binds it, Start
 * launches the thread that passes datagrams to the handler, and the destructor joins that thread
 * before closing the socket. Sends run on the caller's thread and share the socket with the
 * receiver, so replies come back to the port they were sent from.
 */
#include "ports/qvudp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

namespace {
constexpr int kBatch = 64;
} // namespace

TQVUDP::TQVUDP(Handler handler) : handler_(std::move(handler))
{
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    // Bound at once so replies have somewhere to arrive before the first send.
    sockaddr_in local{};
    // The port stays 0, so the system picks a free one. If binding fails, fd_ returns to -1,
    // Started answers false and sends answer 0.
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

void TQVUDP::Start()
{
    if (fd_ >= 0 && !thread_.joinable())
        thread_ = std::thread([this] { Run(); });
}

TQVUDP::~TQVUDP()
{
    if (fd_ < 0)
        return;
    shutdown(fd_, SHUT_RDWR);
    // An idle receive thread looks at this flag at least every 50 ms, and a busy one after each
    // datagram. The descriptor is closed only after the join, so the thread can't poll a reused
    // number.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    close(fd_);
}

void TQVUDP::Run()
{
    // Datagrams longer than 2048 bytes are cut to that size.
    std::uint8_t buffer[2048];
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        const int r = poll(&p, 1, 50);
        if (stop_)
            return;
        if (r <= 0)
            continue;
        // What is queued is taken without a poll per datagram; a bounded
        // batch, so a stop is still seen while datagrams keep coming.
        for (int i = 0; i < kBatch; ++i) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n =
                recvfrom(fd_, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (stop_)
                return;
            if (n < 0)
                break;
            // An empty datagram is legal in UDP and doesn't mean the end of the queue.
            if (n == 0)
                continue;
            char ip[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
            if (handler_)
                handler_(buffer, static_cast<int>(n), ip, ntohs(from.sin_port));
        }
    }
}

int TQVUDP::Send(const std::string& ip, int port, const std::vector<std::uint8_t>& data)
{
    // Refused input and a failed send both answer 0. The send never waits for buffer space, so it
    // can't stall a caller that holds a lock.
    if (fd_ < 0 || data.empty() || port <= 0 || port > 65535)
        return 0;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, ip.c_str(), &to.sin_addr) != 1)
        return 0;
    const ssize_t n =
        sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return n > 0 ? static_cast<int>(n) : 0;
}

int TQVUDP::Broadcast(const std::string& address, int port, const std::vector<std::uint8_t>& data)
{
    if (fd_ < 0)
        return 0;
    // Without SO_BROADCAST the system refuses to send to a broadcast address.
    int on = 1;
    if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return 0;
    const int n = Send(address, port, data);
    if (n > 0) {
        int off = 0;
        setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &off, sizeof off);
    }
    return n;
}

} // namespace qv
