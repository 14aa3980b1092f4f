#pragma once
// The read-back's engine access over the write engine and the port set-up
// page that the communication test fills.
#include "engine/writer/comm_test.h"
#include "engine/writer/firm_writer.h"
#include "flashtool/core/read_back.h"

namespace qv {

class WriterReadBack final : public ReadBackEngine {
public:
    WriterReadBack(TFirmWriter& writer, TCommTestPage& page) : writer_(writer), page_(page) {}

    void SetCommSettings(const TCommFile& comm) override { writer_.SetCommSettings(comm); }
    std::int32_t CommTest(bool keepWriteMode, bool fullQuery) override
    {
        return qv::CommTest(writer_, page_, keepWriteMode, fullQuery);
    }
    TQVIDFile PrinterInfo() override { return page_.PrinterInfo; }
    TQVCCC* CurrentPort() override { return writer_.CurrentPort(); }
    bool CurrentIsSerial() override { return writer_.CurrentLink() == Link::Serial; }
    int SerialSpeedCode() override
    {
        return writer_.SerialPortControl() ? writer_.SerialPortControl()->GetBaudRate() : -1;
    }
    std::int32_t NegotiateBaudRate() override { return writer_.NegotiateBaudRate(); }
    void SetStopRequest(bool stop) override { writer_.SetStopRequest(stop); }
    void LeaveWriteMode() override { (void)writer_.LeaveWriteMode(); } // the port is closed next whatever it answered
    void ClosePort() override { writer_.ClosePort(); }

private:
    TFirmWriter& writer_;
    TCommTestPage& page_;
};

} // namespace qv
