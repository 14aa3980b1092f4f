// qvsim-net: runs a simulated network board, with a boot-loader printer behind
// its data port, on loopback until interrupted.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/bootloader/boot_printer.h"
#include "sim/common/signal_wait.h"
#include "sim/netboard/discovery_flood.h"
#include "sim/netboard/net_board.h"
#include "sim/netboard/printer_bridge.h"

namespace {
void Usage()
{
    std::fprintf(stderr,
                 "usage: qvsim-net [--address A] [--zelp-port P] [--snmp-port P] [--tcp-port P]\n"
                 "                 [--broadcast A] [--family wired|second] [--model NAME]\n"
                 "                 [--description TEXT] [--community TEXT] [--version1 M.mm] [--version2 M.mm]\n"
                 "                 [--reset-silence MS]   (how long the board is gone after a reset)\n"
                 "                 [--discovery-flood N]  (a peer sends the last client that asked the board\n"
                 "                                         N discovery replies a second, each from another\n"
                 "                                         127.x.y.z address)\n");
}

bool ParseVersion(const char* s, std::array<std::uint8_t, 2>& out)
{
    unsigned major = 0, minor = 0;
    if (std::sscanf(s, "%x.%x", &major, &minor) != 2 || major > 255 || minor > 255)
        return false;
    out = {static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor)};
    return true;
}
bool ParseMs(const char* s, int& out)
{
    char* end = nullptr;
    const long ms = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || ms < 0 || ms > 24L * 3600 * 1000)
        return false;
    out = static_cast<int>(ms);
    return true;
}
bool ParseRate(const char* s, int& out)
{
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || n < 1 || n > 10000000)
        return false;
    out = static_cast<int>(n);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    sim::NetBoardConfig config;
    config.zelpPort = 3289;
    config.snmpPort = 16100;
    config.tcpPort = 9100;
    int floodPerSecond = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const char* value = argv[++i];
        if (arg == "--address")
            config.address = value;
        else if (arg == "--zelp-port")
            config.zelpPort = std::atoi(value);
        else if (arg == "--snmp-port")
            config.snmpPort = std::atoi(value);
        else if (arg == "--tcp-port")
            config.tcpPort = std::atoi(value);
        else if (arg == "--broadcast")
            config.broadcastAddress = value;
        else if (arg == "--family" && std::strcmp(value, "wired") == 0)
            config.family = sim::BoardFamily::Wired;
        else if (arg == "--family" && std::strcmp(value, "second") == 0)
            config.family = sim::BoardFamily::Second;
        else if (arg == "--model")
            config.model = value;
        else if (arg == "--description")
            config.description = value;
        else if (arg == "--community")
            config.community = value;
        else if (arg == "--reset-silence" && ParseMs(value, config.resetSilentMs))
            ;
        else if (arg == "--version1" && ParseVersion(value, config.version1))
            ;
        else if (arg == "--version2" && ParseVersion(value, config.version2))
            ;
        else if (arg == "--discovery-flood" && ParseRate(value, floodPerSecond))
            ;
        else {
            Usage();
            return 2;
        }
    }
    sim::SignalWait signals; // before the board's thread starts
    sim::NetBoard board(config);
    sim::BootPrinter printer;
    sim::BridgeToBootPrinter(board, printer);
    std::string error;
    if (!board.Start(&error)) {
        std::fprintf(stderr, "qvsim-net: %s\n", error.c_str());
        return 1;
    }
    std::printf("management %s:%d snmp %s:%d data %s:%d\n", config.address.c_str(), board.ZelpPort(),
                config.address.c_str(), board.SnmpPort(), config.address.c_str(), board.TcpPort());
    std::fflush(stdout);
    sim::DiscoveryFloodConfig flooding;
    flooding.perSecond = floodPerSecond;
    sim::DiscoveryFlood flood([&board] { return board.LastClient(); }, flooding);
    if (floodPerSecond > 0 && !flood.Start(&error)) {
        std::fprintf(stderr, "qvsim-net: %s\n", error.c_str());
        board.Stop();
        return 1;
    }
    signals.Next();
    flood.Stop();
    board.Stop();
    return 0;
}
