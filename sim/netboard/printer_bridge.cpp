#include "sim/netboard/printer_bridge.h"

#include <string_view>

#include "platform/host.h"

namespace sim {

namespace {
void TakeDue(BootPrinter& printer, std::vector<std::uint8_t>& reply)
{
    for (const auto& chunk : printer.TakeReady(qv::MonotonicMs()))
        reply.insert(reply.end(), chunk.bytes.begin(), chunk.bytes.end());
}
} // namespace

void BridgeToBootPrinter(NetBoard& board, BootPrinter& printer)
{
    board.SetDataHandler([&printer](const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& reply) {
        printer.Receive(std::string_view(reinterpret_cast<const char*>(data), n), qv::MonotonicMs());
        TakeDue(printer, reply);
    });
    board.SetPollHandler([&printer](std::vector<std::uint8_t>& reply) {
        printer.Poll(qv::MonotonicMs());
        TakeDue(printer, reply);
    });
    board.SetResetHandler([&printer] { printer.ResetLine(qv::MonotonicMs()); });
}

} // namespace sim
