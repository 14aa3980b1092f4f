#pragma once
// Reply slots of the management client and the parser that fills them. The
// parser runs on the client's receive thread; requesters clear a slot, send,
// and poll it. Every offset is checked against the bytes received.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

inline constexpr int kZelpIdentityStoreSize = 512;
// Far above the boards of any one network segment: a flood of senders cannot
// make the list, or the work per reply, grow without end.
inline constexpr std::size_t kZelpDiscoveryLimit = 1024;

struct ZelpSlots {
    bool identityAnswered = false; // any 'q' from the board
    bool identityReceived = false; // an identity reply of a known (or, with scope all, any) family
    bool wired = false;
    std::vector<std::uint8_t> identity; // the identity reply's data, at most 512 bytes

    bool infoReceived = false;
    bool ifStatusFlag = false; // interface status byte 4 or 5
    std::string modelName;

    std::uint8_t onLine = 255;
    int sendCondition = 0; // 16 + the board's byte once answered
    std::uint8_t recvCondition = 255;
    bool resetConfirmed = false;

    bool descriptionReceived = false;
    std::string description;
};

class ZelpReplies {
public:
    // The board every reply (but discovery) must come from.
    void SetTarget(const std::string& ip);
    std::string Target() const;
    void SetSnmp(int port, const std::string& community);
    // true: discovery and identity take any board of the protocol.
    void SetScopeAll(bool all);

    // Discovery replies are taken until `untilMs` (monotonic): the answer
    // time of the discovery just sent. Replies outside it answer nothing of ours.
    void ExpectDiscovery(std::int64_t untilMs);

    // One datagram from `fromIp`:`fromPort`; small, bounded work whatever it holds.
    void Parse(const std::uint8_t* data, int n, const std::string& fromIp, int fromPort);

    // Runs f on the slots under the lock (clearing before a request, polling).
    template <class F>
    auto With(F f)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(slots_);
    }
    ZelpSlots Snapshot() const;

    // The boards found, in address order, at most kZelpDiscoveryLimit.
    std::vector<std::string> Discovered() const;
    void ClearDiscovered();

private:
    void TakeDiscoveryReply(std::uint16_t status, const std::uint8_t* data, int available, const std::string& fromIp);

    // The lock guards only short work: a requester polling its slot must
    // never wait behind the receive thread.
    mutable std::mutex mutex_;
    ZelpSlots slots_;
    std::string target_;
    int snmpPort_ = 161;
    std::string community_;
    std::atomic<bool> scopeAll_{false};
    // Read without the lock, so replies nobody asked for cost no lock at all.
    std::atomic<std::int64_t> discoveryUntil_{0};
    std::vector<std::uint32_t> discovered_; // addresses in host order, ascending, no repeats
};

// Family markers of identity and discovery replies.
enum class ZelpFamily { Unknown, Wired, Second };
ZelpFamily ClassifyBoard(std::uint16_t status, const std::uint8_t* data, int available);

} // namespace qv
