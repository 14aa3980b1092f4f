#pragma once
// A simulated network interface board on loopback: the UDP management service
// (identity, interface information, on-line, conditions, reset, keep-alive,
// discovery), an SNMP agent for the device description, and the raw TCP data
// port bridged to a printer. Fault knobs make it late, silent, short, foreign
// or unwilling, so the client's error paths meet a real peer.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sim {

enum class BoardFamily { Wired, Second, Unknown };

struct NetBoardConfig {
    std::string address = "127.0.0.2";
    int zelpPort = 0; // 0: any free port (read back after Start)
    int snmpPort = 0;
    int tcpPort = 0;
    std::string broadcastAddress;               // empty: no discovery socket
    std::string foreignAddress = "127.0.0.254"; // source of foreign replies
    BoardFamily family = BoardFamily::Wired;
    std::array<std::uint8_t, 2> version1{1, 0x05};
    std::array<std::uint8_t, 2> version2{1, 0x20};
    std::array<std::uint8_t, 6> mac{0x00, 0x1B, 0xA2, 0x10, 0x20, 0x30};
    std::string model = "GQ-W52";             // second family's model name
    std::string description = "GQ-L40 board"; // the SNMP device description
    std::string community = "gadrom";
    std::uint8_t ifStatus = 4;
    std::uint8_t onLine = 0;
    int resetSilentMs = 1500; // how long the board is gone after a reset
};

struct NetBoardFaults {
    std::atomic<int> ignoreRequests{0};       // the next n management requests get no reply
    std::atomic<int> replyDelayMs{0};         // every reply this late
    std::atomic<bool> silent{false};          // no management or SNMP replies at all
    std::atomic<bool> shortReplies{false};    // replies cut to 10 bytes
    std::atomic<bool> overstateLength{false}; // length field 100 larger than the data sent
    std::atomic<bool> foreignReplies{false};  // replies from another address
    std::atomic<bool> refuseTcp{false};       // the data port does not listen
    std::atomic<bool> stopReading{false};     // the data connection is not read
    std::atomic<long> closeAfterBytes{-1};    // the printer drops the connection after this many bytes
};

class NetBoard {
public:
    // Bytes from the data connection; append what the printer sends back to `reply`.
    using DataHandler = std::function<void(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& reply)>;

    explicit NetBoard(NetBoardConfig config);
    ~NetBoard();
    NetBoard(const NetBoard&) = delete;
    NetBoard& operator=(const NetBoard&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();

    const NetBoardConfig& Config() const { return config_; }
    int ZelpPort() const { return zelpPort_; }
    int SnmpPort() const { return snmpPort_; }
    int TcpPort() const { return tcpPort_; }

    // Default: the printer echoes what it gets.
    void SetDataHandler(DataHandler handler);
    // Called (on the board's thread) when the board resets: the printer restarts.
    void SetResetHandler(std::function<void()> handler);
    // Called on the board's thread about every 10 ms: printer bytes that became due.
    void SetPollHandler(std::function<void(std::vector<std::uint8_t>& reply)> handler);
    // Runs f under the lock that every handler runs under (to look at the printer).
    template <class F>
    auto Locked(F f)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return f();
    }

    // Management requests seen, by type letter and function.
    int Requests(char type, std::uint16_t function) const;
    // Address and port of the client that sent the last management request;
    // port 0 before any.
    std::pair<std::string, int> LastClient() const;
    int Connections() const { return connections_; }
    int Resets() const { return resets_; }
    bool Connected() const { return connected_; }
    std::vector<std::uint8_t> Received() const;

    // Sends bytes to the connected client as if the printer spoke on its own.
    void PrinterSends(const std::vector<std::uint8_t>& bytes);

    NetBoardFaults faults;

private:
    struct Pending {
        long long due;
        int fd;
        std::vector<std::uint8_t> bytes;
        std::string ip;
        int port;
    };

    void Run();
    void OnManagement(int fd);
    void OnSnmp();
    void Reply(const std::vector<std::uint8_t>& bytes, const std::string& ip, int port, int fd);
    void Flush(bool all);
    void StartReset();
    bool Listen();
    void DropConnection();
    std::vector<std::uint8_t> IdentityData() const;
    std::vector<std::uint8_t> Frame(char type, std::uint8_t group, std::uint16_t function, std::uint16_t status,
                                    const std::vector<std::uint8_t>& data) const;

    NetBoardConfig config_;
    int zelpPort_ = 0, snmpPort_ = 0, tcpPort_ = 0;
    int udpFd_ = -1, discoveryFd_ = -1, snmpFd_ = -1, foreignFd_ = -1, listenFd_ = -1, connFd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;

    mutable std::mutex mutex_;
    DataHandler dataHandler_;
    std::function<void()> resetHandler_;
    std::function<void(std::vector<std::uint8_t>&)> pollHandler_;
    std::map<std::pair<char, std::uint16_t>, int> requests_;
    std::pair<std::string, int> lastClient_{"", 0};
    std::vector<std::uint8_t> received_;
    std::vector<std::uint8_t> outgoing_; // printer bytes waiting for the connection
    std::vector<Pending> pending_;
    long connectionBytes_ = 0;
    long long silentUntil_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<int> resets_{0};
    std::atomic<bool> connected_{false};
    std::uint8_t condition_ = 0;
};

} // namespace sim
