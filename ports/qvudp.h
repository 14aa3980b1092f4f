#pragma once
// The management client's UDP endpoint: one socket, a receive thread that
// hands every datagram to a handler, unicast and broadcast sends.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qv {

class TQVUDP {
public:
    using Handler = std::function<void(const std::uint8_t* data, int size, const std::string& fromIp, int fromPort)>;

    // Creates and binds the socket; the receive thread starts with Start.
    explicit TQVUDP(Handler handler);
    ~TQVUDP();
    TQVUDP(const TQVUDP&) = delete;
    TQVUDP& operator=(const TQVUDP&) = delete;

    bool Started() const { return fd_ >= 0; }
    // Starts the receive thread (once the owner is ready for datagrams).
    void Start();
    // One datagram; answers the bytes sent, 0 on failure.
    int Send(const std::string& ip, int port, const std::vector<std::uint8_t>& data);
    // One datagram to a broadcast address, broadcasting switched on for this send only.
    int Broadcast(const std::string& address, int port, const std::vector<std::uint8_t>& data);

private:
    void Run();

    Handler handler_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace qv
