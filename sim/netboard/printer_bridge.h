#pragma once
// Connects a simulated network board's data port to a simulated boot-loader
// printer: bytes from the connection go to the printer, its replies go back
// when due, and a board reset restarts the printer. Look at the printer only
// inside board.Locked(...) while the board runs.
#include "sim/bootloader/boot_printer.h"
#include "sim/netboard/net_board.h"

namespace sim {

void BridgeToBootPrinter(NetBoard& board, BootPrinter& printer);

} // namespace sim
