#include "printer_bridge.h"

#include <chrono>
#include <string_view>

namespace sim {

namespace {
std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TakeDue(BootPrinter& printer, std::vector<std::uint8_t>& reply)
{
    for (const auto& chunk : printer.TakeReady(NowMs()))
        reply.insert(reply.end(), chunk.bytes.begin(), chunk.bytes.end());
}
} // namespace

void BridgeToBootPrinter(NetBoard& board, BootPrinter& printer)
{
    board.SetDataHandler([&printer](const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& reply) {
        printer.Receive(std::string_view(reinterpret_cast<const char*>(data), n), NowMs());
        TakeDue(printer, reply);
    });
    board.SetPollHandler([&printer](std::vector<std::uint8_t>& reply) {
        printer.Poll(NowMs());
        TakeDue(printer, reply);
    });
    board.SetResetHandler([&printer] { printer.ResetLine(NowMs()); });
}

} // namespace sim
