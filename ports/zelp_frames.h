#pragma once
// Zelp, the network boards' management protocol: request frames and the
// header of replies. Every frame is "ORVEX", a type letter, group, a flag
// byte, function, status and data length (big-endian), then the data.
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kZelpHeaderSize = 14;
inline constexpr std::uint16_t kZelpStatusWired = 0x0000;
inline constexpr std::uint16_t kZelpStatusSecond = 0xE000;

// Groups and functions.
inline constexpr std::uint8_t kZelpGroupIdentity = 0x00;
inline constexpr std::uint8_t kZelpGroupStatus = 0x03;
inline constexpr std::uint16_t kZelpFnIdentity = 0x0000;
inline constexpr std::uint16_t kZelpFnIfInfoWired = 0x0000;
inline constexpr std::uint16_t kZelpFnIfInfoSecond = 0x0001;
inline constexpr std::uint16_t kZelpFnReset = 0x0012;
inline constexpr std::uint16_t kZelpFnCondition = 0x0015;
inline constexpr std::uint16_t kZelpFnKeepAlive = 0x0016;
inline constexpr std::uint16_t kZelpFnOnLine = 0x0020;

// Data lengths of the interface information replies.
inline constexpr int kZelpIfInfoWiredLength = 133;
inline constexpr int kZelpIfInfoSecondLength = 170;

Bytes ZelpFrame(char type, std::uint8_t group, std::uint8_t flag, std::uint16_t function, std::uint16_t status,
                const Bytes& data);

Bytes ZelpIdentityRequest();
Bytes ZelpIfInfoRequest(bool wired);
Bytes ZelpResetRequest();
Bytes ZelpOnLineRequest();
Bytes ZelpSendConditionRequest(bool on);
Bytes ZelpRecvConditionRequest();
Bytes ZelpKeepAliveRequest();
Bytes ZelpDiscoveryRequest();

// A received frame; `data` points into the datagram and `available` counts
// the data bytes actually received (never more than `length` claims, which
// may itself be larger than what arrived).
struct ZelpHeader {
    char type = 0;
    std::uint8_t group = 0;
    std::uint8_t flag = 0;
    std::uint16_t function = 0;
    std::uint16_t status = 0;
    std::uint16_t length = 0;
    const std::uint8_t* data = nullptr;
    int available = 0;

    // Whether data bytes [offset, offset + count) arrived.
    bool Has(int offset, int count = 1) const { return offset >= 0 && count >= 0 && offset + count <= available; }
};

// False unless the datagram holds a whole header starting with "ORVEX".
bool ParseZelpHeader(const std::uint8_t* p, int n, ZelpHeader& out);

} // namespace qv
