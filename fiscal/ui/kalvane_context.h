#pragma once
// What every Kalvane window works with: the program state, the one protocol
// client and the gate that lets one printer action run at a time.
#include "fiscal/app/action_gate.h"
#include "fiscal/app/kalvane_app.h"
#include "fiscal/core/orvex_printer.h"

namespace kv {

struct KalvaneContext {
    KalvaneApp& app;
    TOrvexPrinter& printer;
    ActionGate& gate;
};

} // namespace kv
