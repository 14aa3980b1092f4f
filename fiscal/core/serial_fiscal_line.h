#pragma once
// FiscalLine over a tty found through the port map.
#include "fiscal/core/fiscal_line.h"
#include "ports/serial_line.h"

namespace kv {

class SerialFiscalLine : public FiscalLine {
public:
    int Open(int portNumber) override;
    void Close() override;
    bool IsOpen() const override { return line_.IsOpen(); }
    int Write(const std::uint8_t* data, int count) override;
    int Read(std::uint8_t* buffer, int count, int waitMs) override;
    bool SetRtsCtsFlow(bool on) override;
    bool ReadCts(bool& cts) override;

private:
    bool HungUp() const;

    qv::SerialLine line_;
    qv::LineSettings settings_;
};

} // namespace kv
