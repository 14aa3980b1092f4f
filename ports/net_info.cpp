/*
 * Turns a board's raw version and address bytes into text, and its versions or model name into
 * type codes. The functions share no state and build on each other only through the text: a
 * formatted version can be read back as a number for threshold tests or compared as it stands to
 * pick a wired code.
 */
#include "ports/net_info.h"

#include "platform/letter_case.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

namespace qv {

std::string FormatZelpVersion(std::uint8_t major, std::uint8_t minor)
{
    char buf[16];
    // The minor byte keeps its leading zero, so 1 and 5 give "1.05", which reads back as 105 and
    // not 15.
    std::snprintf(buf, sizeof buf, "%X.%02X", major, minor);
    return buf;
}

std::int32_t ZelpVersionNumber(const std::string& version)
{
    std::int32_t value = 0;
    bool any = false;
    // "1.1A" runs through 1 and 11 to 119. A character that is neither a point nor a hex digit
    // makes the whole result 0, dropping the digits already read.
    for (char c : version) {
        if (c == '.')
            continue;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            digit = 9;
        else
            return 0;
        // Clamped: a longer text must not run past the 32-bit range.
        value = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t(value) * 10 + digit, std::numeric_limits<std::int32_t>::max()));
        any = true;
    }
    return any ? value : 0;
}

std::string FormatMac(const std::uint8_t* mac, bool separated)
{
    std::string out;
    // Room for two digits and the terminating zero.
    char buf[4];
    for (int i = 0; i < 6; ++i) {
        if (separated && i)
            out += ':';
        std::snprintf(buf, sizeof buf, "%02X", mac[i]);
        out += buf;
    }
    return out;
}

std::uint32_t WiredTypeCode(std::uint8_t major, const std::string& version2)
{
    // Only major 1 looks at the second version; any other text there gives the general 0x10000,
    // and an unlisted major gives 0.
    switch (major) {
    case 1:
        if (EqualsNoCase(version2, "1.11"))
            return 0x10111;
        if (EqualsNoCase(version2, "1.20"))
            return 0x10120;
        return 0x10000;
    case 2: return 0x20000;
    case 3: return 0x30000;
    case 4: return 0x40000;
    default: return 0;
    }
}

std::uint32_t SecondFamilyTypeCode(const std::string& model)
{
    static const struct {
        const char* name;
        std::uint32_t code;
    } table[] = {
        {"PAXM-00", 0x11000000}, {"PAXM-01", 0x11010000},      {"PAXM-02", 0x11020000}, {"PAXM-03", 0x11030000},
        {"GQ-W51", 0x10010000},  {"Orvex GQ-W51", 0x10010000}, {"GQ-W52", 0x10020000},  {"Orvex GQ-W52", 0x10020000},
        {"GQ-W53", 0x10030000},  {"Orvex GQ-W53", 0x10030000}, {"GQ-W54", 0x10040000},  {"Orvex GQ-W54", 0x10040000},
    };
    for (const auto& e : table)
        if (EqualsNoCase(model, e.name))
            return e.code;
    // An unlisted model still gets the family's base code, not 0.
    return kTypeSecondFamily;
}

} // namespace qv
