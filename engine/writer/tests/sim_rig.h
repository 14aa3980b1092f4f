#pragma once
// The engine talking to the simulated boot-loader printer in the same
// process, with virtual time.
#include <memory>
#include <string>

#include "engine/writer/firm_writer.h"
#include "engine/writer/tests/baud_code.h"
#include "platform/fake_host.h"
#include "sim/bootloader/boot_printer.h"
#include "sim/bootloader/in_process_port.h"

namespace qv::testing_support {

// The serial line settings as the in-process link sees them.
class SimSerialControl : public SerialControl {
public:
    explicit SimSerialControl(sim::InProcessPort& port) : port_(port) {}
    void SetPort(int) override {}
    void SetBaudRate(int code) override { code_ = code; }
    int GetBaudRate() override { return code_; }
    void SetByteSize(int) override {}
    void SetParity(int parity) override { parity_ = parity; }
    int GetParity() override { return parity_; }
    void SetStopBits(int) override {}
    void SetFlowControls(int) override {}
    bool SetupCommState() override
    {
        port_.SetHostLine(sim::LineParams{BaudRateOfCode(code_), parity_});
        return true;
    }
    void SetReadIntervalTimeout(int) override {}
    std::string DevicePath() override { return devicePath; }

    std::string devicePath = "/dev/pts/sim";

private:
    sim::InProcessPort& port_;
    int code_ = kBR9600;
    int parity_ = 0;
};

// What the engine showed: the negotiated speed and the status bar's blanking.
struct RecordedOutputs : EngineOutputs {
    void SpeedNegotiated(int before, int after) override
    {
        speedBefore = before;
        speedAfter = after;
    }
    void WriteStarted() override { speedBefore = speedAfter = 0; }
    void FileWritten() override { statusBarBlanked = true; }

    int speedBefore = 0;
    int speedAfter = 0;
    bool statusBarBlanked = false;
};

struct SimRig {
    FakeHost host;
    ScopedHost scope{host};
    sim::BootPrinter printer;
    sim::InProcessPort port{printer};
    SimSerialControl serial{port};
    FixedSwitches switches;
    RecordedOutputs outputs;
    TFirmWriter engine;
    TCommFile settings;

    explicit SimRig(sim::BootOptions options = {}, int ifKind = kIfSerial) : printer(std::move(options))
    {
        engine.UseComponent(LinkOfInterface(ifKind), &port);
        engine.SetSerialControl(&serial);
        engine.BindSwitches(&switches);
        engine.BindOutputs(&outputs);
        settings.IF = ifKind;
        settings.BaudRate = BaudCode(printer.Line().baud);
        settings.Parity = printer.Line().parity;
        port.SetHostLine(printer.Line());
        engine.SetCommSettings(settings);
    }

    void AddFault(const std::string& text)
    {
        sim::Fault f;
        ASSERT_TRUE(sim::ParseFault(text, f)) << text;
        printer.AddFault(f);
    }

    // A file entry whose header ID is the printer's own.
    TFirmFile OwnEntry()
    {
        TFirmFile entry;
        entry.HeaderID = printer.Identity().printerId;
        return entry;
    }

    // Opens, synchronises and enters write mode with the printer's own ID.
    void IntoWriteMode()
    {
        ASSERT_EQ(engine.OpenPort(), kStepOk);
        ASSERT_EQ(engine.SyncPrinter(), kStepOk);
        ASSERT_EQ(engine.EnterWriteMode(OwnEntry()), kStepOk);
    }
};

} // namespace qv::testing_support
