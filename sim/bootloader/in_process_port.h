#pragma once
// A port that reaches a BootPrinter in the same process. Time is the current
// host's (qv::CurrentHost()): with FakeHost a read that waits 31 s advances
// virtual time and costs nothing.
#include <string>

#include "ports/qvccc.h"
#include "sim/bootloader/boot_printer.h"

namespace sim {

// Turns bytes sent at one line setting and received at another into what a
// UART would make of them (never the bytes sent).
std::string GarbleBytes(const std::string& bytes);

class InProcessPort : public qv::TQVCCC {
public:
    explicit InProcessPort(BootPrinter& printer) : printer_(printer) {}

    int Open() override;
    int Write(const char* data, int length, int* written) override;
    int Read(char* buffer, int length, int* read) override;
    int Close() override;
    bool GetIsOpen() override { return open_; }
    bool GetIsOnLine() override { return open_; }
    int GetReceiveDataSize() override;
    void SetRWMode(bool synchronous) override { synchronous_ = synchronous; }
    void SetDebugPrint(bool on) override { debugFlag_ = on; }
    // The interface reset line.
    bool Reset() override;
    int GetDeviceType() override { return deviceType; }

    // The program's side of the line: bytes cross unharmed only while it
    // matches the printer's.
    void SetHostLine(const LineParams& line) { hostLine_ = line; }
    LineParams HostLine() const { return hostLine_; }

    // Knobs for tests.
    int openResult = qv::kPortOk; // what Open answers
    int deviceType = 0;
    bool paceWrites = false;   // a write costs its line time (10 bits a byte)
    int maxReadWaitMs = 60000; // cap of one read's wait

private:
    void Pull(std::int64_t now);

    BootPrinter& printer_;
    bool open_ = false;
    LineParams hostLine_;
    std::string rx_;
};

} // namespace sim
