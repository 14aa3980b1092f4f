#pragma once
// FiscalLine over a tty found through the port map.
#include "fiscal/core/fiscal_line.h"
#include "platform/link_lock.h"
#include "ports/serial_line.h"

namespace kv {

class SerialFiscalLine : public FiscalLine {
public:
    int Open(int portNumber) override;
    void Close() override;
    bool IsOpen() const override { return line_.IsOpen(); }
    std::optional<int> HeldBy() const override { return heldBy_; }
    int Write(const std::uint8_t* data, int count) override;
    int Read(std::uint8_t* buffer, int count, int waitMs) override;
    bool SetRtsCtsFlow(bool on) override;
    bool ReadCts(bool& cts) override;

private:
    bool HungUp() const;

    qv::SerialLine line_;
    qv::LineSettings settings_;
    // The port's link while it is open: a Romburn run on it waits for nothing
    // but finds it in use, and a run's printer is not spoken to between its
    // run's opens.
    qv::LinkLock link_;
    std::optional<int> heldBy_;
};

} // namespace kv
