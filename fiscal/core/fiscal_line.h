#pragma once
// The byte line under the protocol client: the serial port on a real bench,
// an in-process simulator in tests. All calls are bounded in time.
#include <cstdint>
#include <memory>

namespace kv {

class FiscalLine {
public:
    virtual ~FiscalLine() = default;

    // Opens COM`portNumber` at 57600 bit/s, 8N1, raw, RTS and DTR on, no
    // handshake. Answers 0, -1 (cannot open) or -2 (line settings refused).
    virtual int Open(int portNumber) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Answers the bytes written, or -1.
    virtual int Write(const std::uint8_t* data, int count) = 0;
    // Answers at once with the bytes already received, or waits at most
    // `waitMs` for the first one; 0 when none came, -1 when the line failed.
    virtual int Read(std::uint8_t* buffer, int count, int waitMs) = 0;

    // RTS/CTS handshake on (logo transfer) or off (RTS on).
    virtual bool SetRtsCtsFlow(bool on) = 0;
    // CTS state; false when the line has no modem status (counts as on).
    virtual bool ReadCts(bool& cts) = 0;
};

// The serial port through the shared port map and serial line.
std::unique_ptr<FiscalLine> MakeSerialFiscalLine();

} // namespace kv
