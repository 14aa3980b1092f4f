#pragma once
// The Ethernet port: print data over one TCP connection to the board's raw
// printing port, the board's management protocol (Zelp) over UDP, discovery
// by broadcast. Always threaded: a receive thread fills the ring.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ports/device_receiver.h"
#include "ports/net_info.h"
#include "ports/qvccc.h"
#include "ports/snmp_descr.h"
#include "ports/zelp_frames.h"
#include "ports/zelp_replies.h"

namespace qv {

class TQVUDP;

// Ports and addresses of the boards, settings so tests can use loopback and
// high ports. Connect and send are bounded in real time.
struct NetSettings {
    int TcpPort = 9100;
    int ZelpPort = 3289;
    int SnmpPort = 161;
    std::string BroadcastAddress = "255.255.255.255";
    std::string Community = kDefaultSnmpCommunity; // never shown in debug output
    int KeepAliveMs = 120000;
    int ConnectTimeoutMs = 5000;
    int SendTimeoutMs = 30000;
};

using UdpReceivedEvent =
    std::function<void(TQVCCC* sender, const char* pData, int nSize, const std::string& fromIp, int fromPort)>;

class TQVNET : public TQVCCC {
public:
    TQVNET();
    ~TQVNET() override;
    TQVNET(const TQVNET&) = delete;
    TQVNET& operator=(const TQVNET&) = delete;

    int Open() override;
    int Write(const char* data, int length, int* written) override;
    int Read(char* buffer, int length, int* read) override;
    int Close() override;
    bool GetIsOpen() override { return open_; }
    bool GetIsOnLine() override;
    int GetReceiveDataSize() override;
    const WakeSignal* ReceiveSignal() const override { return &receiver_.Arrivals(); }
    void SetRWMode(bool synchronous) override { synchronous_ = synchronous; }
    void SetDebugPrint(bool on) override { debugFlag_ = on; }
    // Closes the data connection, waits 100 ms and asks the board to reset.
    bool Reset() override;
    int GetDeviceType() override { return 0; }

    // Appends the addresses found so far, then broadcasts a discovery request;
    // answers the bytes broadcast (14) or 0. Answers arrive afterwards and are
    // taken for a few seconds; the list keeps at most kZelpDiscoveryLimit.
    int Find(std::vector<std::string>& list);
    // true: collect every board that answers; false: only the two known families.
    void FindType(bool all);
    void FindListClear();

    // Management requests (each waits up to 4 s, resending once at 1 s).
    bool ZelpIsVix();
    int GetIFInfo(TNetInfo* info);
    bool ZelpReset();
    bool ZelpIsOnLine();
    bool ZelpSendCondition(bool on);
    std::uint8_t ZelpRecvCondition();

    // Parser entry for every management datagram (runs on the UDP thread).
    void UdpClientDataReceived(const std::uint8_t* data, int size, const std::string& fromIp, int fromPort);

    bool NetworkAvailable() const;

    std::string IPAddress;
    NetSettings Settings;
    UdpReceivedEvent OnUdpReceived;

private:
    bool ValidTarget() const;
    // Takes replies from IPAddress only and forgets an earlier identity answer.
    void ExpectIdentity();
    // Sends `request` to the board and polls until `done` holds (4 s, one resend at 1 s).
    bool Await(const Bytes& request, int port, const std::function<bool(const ZelpSlots&)>& done);
    void KeepAliveLoop(std::string ip, int port, int intervalMs);
    void StopKeepAlive();
    bool SendAll(const char* data, int length, int& sent);

    ZelpReplies replies_;
    std::unique_ptr<TQVUDP> udp_;
    std::atomic<bool> networkAvailable_{false};

    std::atomic<bool> open_{false};
    int fd_ = -1;
    std::uint64_t generation_ = 0; // changes at every Open and Close
    DeviceReceiver receiver_;

    std::thread keepAlive_;
    std::mutex keepAliveMutex_;
    std::condition_variable keepAliveCv_;
    bool keepAliveStop_ = false;
};

} // namespace qv
