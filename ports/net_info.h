#pragma once
// What the network component learns about a network interface board, and the
// board type codes derived from its versions and model name.
#include <cstdint>
#include <string>

namespace qv {

struct TNetInfo {
    std::string Name;       // wired: the SNMP device description; second family: the model name
    std::string MacAddress; // "00:11:22:AA:BB:CC"
    std::string MacHex;     // "001122AABBCC"
    std::string Version1;   // "1.05": major in hex, minor in two hex digits
    std::string Version2;
    std::int32_t VersionNumber = 0; // Version2's digits without the point, read as decimal
    std::uint8_t Flag1 = 0;         // interface status byte 4 or 5 (extended flow)
    std::uint8_t Flag2 = 0;         // wired board family
    std::uint32_t TypeCode = 0;
};

// Board type codes.
inline constexpr std::uint32_t kTypeSecondFamily = 0x10000000;

// "%X.%02X" of the two version bytes.
std::string FormatZelpVersion(std::uint8_t major, std::uint8_t minor);
// The digits of a formatted version without the point, as a decimal number.
// Hexadecimal digits above 9 count as 9, so "1.1A" stays below "1.20" and
// a threshold such as "below 120" still holds for them. Past the 32-bit
// range the number stays at its largest value.
std::int32_t ZelpVersionNumber(const std::string& version);
// "AA:BB:..." and "AABB..." of six bytes.
std::string FormatMac(const std::uint8_t* mac, bool separated);

// Wired family: by the first version's major number and the second version.
std::uint32_t WiredTypeCode(std::uint8_t major, const std::string& version2);
// Second family: refined by the model name (letter case ignored).
std::uint32_t SecondFamilyTypeCode(const std::string& model);

} // namespace qv
