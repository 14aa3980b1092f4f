#pragma once
// The write engine as the check sheet, the self-print buttons and the debug
// monitor reach it. The program fills it from its engine; unset parts do nothing.
#include <functional>

#include "flashtool/core/read_back.h"

namespace qv {

// The debug event: the bytes one port write or read moved, and its kind (0 written, 1 read).
using DebugPrintFn = std::function<void(const char* bytes, int size, int kind)>;

struct CheckEngineAccess {
    // The read-back and the identification record the communication test fills.
    ReadBackEngine* readBack = nullptr;
    // The port set-up page's test button: the communication test with its result box.
    std::function<void()> portTest;
    // The printer's self-test print over the port the page's record names.
    std::function<void()> selfTest;
    // The serial, parallel, USB and network components' debug switch.
    std::function<void(bool)> setDebugPrint;
    // Where the components' debug event goes; bound once, before any port is used.
    std::function<void(DebugPrintFn)> bindDebugPrint;
    // The network search: every board that answers, or only the two known families.
    std::function<void(bool)> findAllBoards;
};

} // namespace qv
