#pragma once
// Reply slots of the management client and the parser that fills them. The
// parser runs on the client's receive thread; requesters clear a slot, send,
// and poll it. Every offset is checked against the bytes received.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

inline constexpr int kZelpIdentityStoreSize = 512;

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

    // One datagram from `fromIp`:`fromPort`.
    void Parse(const std::uint8_t* data, int n, const std::string& fromIp, int fromPort);

    // Runs f on the slots under the lock (clearing before a request, polling).
    template <class F>
    auto With(F f)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(slots_);
    }
    ZelpSlots Snapshot() const;

    std::vector<std::string> Discovered() const;
    void ClearDiscovered();

private:
    void Collect(const std::string& ip);

    mutable std::mutex mutex_;
    ZelpSlots slots_;
    std::string target_;
    int snmpPort_ = 161;
    std::string community_;
    bool scopeAll_ = false;
    std::vector<std::string> discovered_;
};

// Family markers of identity and discovery replies.
enum class ZelpFamily { Unknown, Wired, Second };
ZelpFamily ClassifyBoard(std::uint16_t status, const std::uint8_t* data, int available);

} // namespace qv
