/*
 * Overrides network settings from environment variables one by one, so a value that is turned down
 * leaves the other settings unaffected.
 */
#include "flashtool/core/net_environment.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <string>

namespace qv {
namespace {

void ReadPort(const char* name, int& port)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Characters after the number, as in "80x", refuse the value. A number too large for long is
    // clamped by strtol and then fails the range test.
    if (*end == '\0' && value >= 1 && value <= 65535)
        port = static_cast<int>(value);
}

} // namespace

void ApplyNetEnvironment(NetSettings& settings)
{
    ReadPort("QV_NET_TCP_PORT", settings.TcpPort);
    ReadPort("QV_NET_ZELP_PORT", settings.ZelpPort);
    ReadPort("QV_NET_SNMP_PORT", settings.SnmpPort);
    if (const char* text = std::getenv("QV_NET_SNMP_COMMUNITY"); text && *text)
        settings.Community = text;
    if (const char* text = std::getenv("QV_NET_BROADCAST"); text && *text) {
        in_addr a{};
        if (inet_pton(AF_INET, text, &a) == 1)
            settings.BroadcastAddress = text;
    }
}

} // namespace qv
