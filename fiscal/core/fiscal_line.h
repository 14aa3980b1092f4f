#pragma once
// The byte line under the protocol client: the serial port on a real bench,
// an in-process simulator in tests. All calls are bounded in time.
#include <cstdint>
#include <memory>
#include <optional>

namespace kv {

class FiscalLine {
public:
    virtual ~FiscalLine() = default;

    // Opens COM`portNumber` at 57600 bit/s, 8N1, raw, RTS and DTR on, no
    // handshake. Answers 0, -1 (cannot open) or -2 (line settings refused).
    virtual int Open(int portNumber) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // After an Open that answered -1 because another run holds the port's
    // link: that run's process id, 0 when not known. Empty after any other Open.
    virtual std::optional<int> HeldBy() const { return std::nullopt; }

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
// Whether another run holds the link of serial port COM`portNumber` now: its
// process id, 0 when not known; empty when none does.
std::optional<int> ComPortHeldBy(int portNumber);

} // namespace kv
