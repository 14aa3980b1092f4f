/*
 * Turns the text form of a fault into a Fault that the simulated printer can match against
 * incoming frames. ParseFault splits the text at the first '=', resolves the frame kind and the
 * action through two name tables, and then reads the numbers and the value that the action allows.
 * The result is built in a local Fault and copied out only on success, so a failed parse leaves
 * the caller's object as it was.
 */
#include "sim/bootloader/boot_faults.h"

#include <cstdlib>
#include <utility>

namespace sim {

namespace {
// Read in both directions: ParseFault looks up the name, FrameName the enumerator. A frame kind
// without a row prints as "?" and cannot be the target of a fault.
const std::pair<const char*, Frame> kFrameNames[] = {
    {"init", Frame::Init},
    {"esc", Frame::EscCommand},
    {"identify", Frame::Identify},
    {"path", Frame::PathThrough},
    {"entry", Frame::WriteModeEntry},
    {"exit", Frame::WriteModeExit},
    {"query", Frame::WriteModeQuery},
    {"speed", Frame::SpeedChange},
    {"echo", Frame::Echo},
    {"echoend", Frame::EchoEnd},
    {"header", Frame::BlockHeader},
    {"data", Frame::BlockData},
    {"record", Frame::Record},
    {"read", Frame::MemoryRead},
    {"ack", Frame::ReadAck},
    {"readrec", Frame::ReadRecord},
    {"zeros", Frame::ZeroFill},
    {"garbage", Frame::Garbage},
    {"reset", Frame::ResetLine},
};

const std::pair<const char*, FaultAction> kActionNames[] = {
    {"none", FaultAction::NoReply},    {"lose", FaultAction::LoseStatus}, {"late", FaultAction::Late},
    {"status", FaultAction::Status},   {"notice", FaultAction::Notice},   {"flow", FaultAction::Flow},
    {"split", FaultAction::Split},     {"merge", FaultAction::Merge},     {"replace", FaultAction::Replace},
    {"crc", FaultAction::CrcError},    {"reset", FaultAction::Reset},     {"failecho", FaultAction::FailEcho},
    {"chatter", FaultAction::Chatter},
};

// Base 0 accepts decimal, 0x hex and octal with a leading zero, so "0x11" gives 17 and "010" gives
// 8. The limit keeps the value within int and also rejects what strtol clamps on overflow. On
// failure out keeps its value, which lets callers set a default first.
bool ParseInt(const std::string& s, int& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (*end != '\0' || v < -1000000000L || v > 1000000000L)
        return false;
    out = int(v);
    return true;
}

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Two digits make one byte, so "3181" becomes '1' and 0x81. Signs are refused explicitly because
// strtol would take "-1" as a number. An empty string is valid and gives no bytes.
bool HexBytes(const std::string& s, std::string& out)
{
    if (s.size() % 2)
        return false;
    out.clear();
    for (std::size_t i = 0; i < s.size(); i += 2) {
        char* end = nullptr;
        std::string pair = s.substr(i, 2);
        long v = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0' || pair[0] == '-' || pair[0] == '+')
            return false;
        out += char(v);
    }
    return true;
}
} // namespace

const char* FrameName(Frame frame)
{
    for (const auto& [name, f] : kFrameNames)
        if (f == frame)
            return name;
    return "?";
}

bool ParseFault(const std::string& text, Fault& out, std::string* error)
{
    Fault f;
    // Only the first '=' separates, so the text of a notice may contain others.
    std::size_t eq = text.find('=');
    if (eq == std::string::npos)
        return Fail(error, "fault without '=': " + text);
    std::string target = text.substr(0, eq);
    std::string action = text.substr(eq + 1);

    std::size_t cut = target.find_first_of("#:*");
    std::string kind = target.substr(0, cut);
    bool known = false;
    for (const auto& [name, fr] : kFrameNames)
        if (kind == name) {
            f.frame = fr;
            known = true;
        }
    if (!known)
        return Fail(error, "unknown frame kind: " + kind);
    // Each number runs up to the next mark, and the marks may come in any order. For "speed:48*-1"
    // the first pass cuts "48" into param, the second "-1" into times. Parameters that are
    // characters must be given as numbers too: 65 or 0x41 for an 'A' header.
    while (cut != std::string::npos) {
        char mark = target[cut];
        std::size_t next = target.find_first_of("#:*", cut + 1);
        std::string part = target.substr(cut + 1, next == std::string::npos ? std::string::npos : next - cut - 1);
        int v = 0;
        if (!ParseInt(part, v))
            return Fail(error, "bad number in fault: " + part);
        if (mark == '#')
            f.occurrence = v;
        else if (mark == ':')
            f.param = v;
        else
            f.times = v;
        cut = next;
    }

    // Later commas stay in the value, so a notice may contain them.
    std::size_t comma = action.find(',');
    std::string name = action.substr(0, comma);
    std::string value = comma == std::string::npos ? std::string() : action.substr(comma + 1);
    known = false;
    for (const auto& [n, a] : kActionNames)
        if (name == n) {
            f.action = a;
            known = true;
        }
    if (!known)
        return Fail(error, "unknown fault action: " + name);
    switch (f.action) {
    case FaultAction::Notice: f.bytes = value.empty() ? "BUSY" : value; break;
    case FaultAction::Replace:
        if (!HexBytes(value, f.bytes))
            return Fail(error, "replace wants hex bytes: " + value);
        break;
    case FaultAction::Flow:
        f.value = 0x11;
        if (!value.empty() && !ParseInt(value, f.value))
            return Fail(error, "bad value: " + value);
        break;
    case FaultAction::Chatter:
        f.value = 20;
        if (!value.empty() && (!ParseInt(value, f.value) || f.value <= 0))
            return Fail(error, "chatter wants a period in ms: " + value);
        break;
    // These two have no default: ParseInt fails on an empty value, so "late" alone is an error.
    case FaultAction::Late:
    case FaultAction::Status:
        if (!ParseInt(value, f.value))
            return Fail(error, "fault action needs a number: " + action);
        break;
    // The value is optional here and stays 0 when left out; "reset,1000" stores 1000, for example.
    default:
        if (!value.empty() && !ParseInt(value, f.value))
            return Fail(error, "bad value: " + value);
        break;
    }
    out = f;
    return true;
}

} // namespace sim
