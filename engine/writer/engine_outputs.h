#pragma once
// What the engine hands the program beside its events: fixed notices and the
// negotiated line speed. The program words and shows them; without a program
// a notice is a plain box and the speed goes nowhere.
#include <string>

#include "platform/host.h"

namespace qv {

class EngineOutputs {
public:
    virtual ~EngineOutputs() = default;

    // A fixed notice of the engine or the identification.
    virtual void Notice(const std::string& text) { CurrentHost().PlainBox(text, std::string()); }
    // The serial speed before and after the negotiation (debug mode only).
    virtual void SpeedNegotiated(int /*beforeBps*/, int /*afterBps*/) {}
    // A write begins: the speed label and the status bar's speed text go blank.
    virtual void WriteStarted() {}
    // A file was written: the status bar's speed text goes blank.
    virtual void FileWritten() {}
    // The current port was opened: `failure` says why it did not open, in the
    // system's words; empty when it opened.
    virtual void PortOpened(const std::string& /*failure*/) {}
};

} // namespace qv
