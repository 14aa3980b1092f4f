/*
 * Builds Zelp request frames and decodes the header of received ones. The request functions all go
 * through ZelpFrame, which writes the 14 header bytes in wire order, and ParseZelpHeader reads the
 * same offsets back, so the two must change together.
 */
#include "ports/zelp_frames.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {
constexpr char kMagic[] = "ORVEX";

void PutU16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}
} // namespace

Bytes ZelpFrame(char type, std::uint8_t group, std::uint8_t flag, std::uint16_t function, std::uint16_t status,
                const Bytes& data)
{
    // Stops before the literal's terminating zero, which is not sent.
    Bytes b(kMagic, kMagic + 5);
    b.push_back(static_cast<std::uint8_t>(type));
    b.push_back(group);
    b.push_back(flag);
    PutU16(b, function);
    PutU16(b, status);
    // The count goes out as 16 bits, so data must stay within 65535 bytes.
    PutU16(b, static_cast<std::uint16_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes ZelpIdentityRequest()
{
    return ZelpFrame('Q', kZelpGroupIdentity, 0, kZelpFnIdentity, 0, {});
}
Bytes ZelpIfInfoRequest(bool wired)
{
    return ZelpFrame('Q', kZelpGroupStatus, 0, wired ? kZelpFnIfInfoWired : kZelpFnIfInfoSecond, 0, {});
}
Bytes ZelpResetRequest()
{
    return ZelpFrame('C', kZelpGroupStatus, 0, kZelpFnReset, 0, {0x00});
}
Bytes ZelpOnLineRequest()
{
    return ZelpFrame('Q', kZelpGroupStatus, 0, kZelpFnOnLine, 0, {});
}
Bytes ZelpSendConditionRequest(bool on)
{
    // The wire value is inverted: on sends 0x00, off sends 0x01.
    return ZelpFrame('C', kZelpGroupStatus, 0, kZelpFnCondition, 0, {static_cast<std::uint8_t>(on ? 0x00 : 0x01)});
}
Bytes ZelpRecvConditionRequest()
{
    return ZelpFrame('Q', kZelpGroupStatus, 0, kZelpFnCondition, 0, {});
}
Bytes ZelpKeepAliveRequest()
{
    return ZelpFrame('C', kZelpGroupStatus, 0, kZelpFnKeepAlive, 0, {});
}
Bytes ZelpDiscoveryRequest()
{
    return ZelpFrame('P', kZelpGroupIdentity, 0xFF, 0x0000, 0, {});
}

bool ParseZelpHeader(const std::uint8_t* p, int n, ZelpHeader& out)
{
    // The size test runs first, so memcmp and the fixed offsets below stay inside the datagram.
    if (!p || n < kZelpHeaderSize || std::memcmp(p, kMagic, 5) != 0)
        return false;
    out.type = static_cast<char>(p[5]);
    out.group = p[6];
    out.flag = p[7];
    out.function = static_cast<std::uint16_t>(p[8] << 8 | p[9]);
    out.status = static_cast<std::uint16_t>(p[10] << 8 | p[11]);
    out.length = static_cast<std::uint16_t>(p[12] << 8 | p[13]);
    // Borrowed pointer: out.data is usable only while the caller's buffer lives.
    out.data = p + kZelpHeaderSize;
    // A 20-byte datagram claiming 133 data bytes gives available 6.
    out.available = std::min<int>(out.length, n - kZelpHeaderSize);
    return true;
}

} // namespace qv
