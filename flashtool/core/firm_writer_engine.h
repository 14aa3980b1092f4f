#pragma once
// The real write engine behind the run: TFirmWriter with its own port
// components, the port set-up page's communication test over the live port
// record (the run's copy while a run goes on), and the application switches
// the engine reads.
#include <memory>

#include "engine/writer/firm_writer.h"
#include "flashtool/core/comm_setup_page.h"
#include "flashtool/core/run_driver.h"
#include "flashtool/core/writer_read_back.h"
#include "platform/link_lock.h"

namespace qv {

class FirmWriterEngine final : public RunEngine {
public:
    explicit FirmWriterEngine(MainState& state);
    ~FirmWriterEngine() override;

    void SetCommSettings(const TCommFile& comm) override;
    std::string HoldLink(const TCommFile& comm) override;
    void ReleaseLink() override { link_.Release(); }
    std::int32_t CommTest(bool keepWriteMode, bool fullQuery) override;
    TQVIDFile PrinterInfo() override;
    bool BootTypeEW() override;
    void ClearBootTypeEW() override;
    std::int32_t LeaveWriteMode() override;
    void ClosePort() override { writer_.ClosePort(); }
    void SendWriteModeExit() override;
    std::int32_t ResumeCheck(std::uint8_t fileHeaderID, std::uint8_t bootID, const std::string& bootVerStr) override;
    std::int32_t WriteFirmware(const TFirmFile& entry, bool isLastFile) override;
    void SetStopRequest(bool stop) override { writer_.SetStopRequest(stop); }
    void SetProgressTarget(int target) override { writer_.ProgressTarget = static_cast<std::uint32_t>(target); }
    void SetTimer5s(bool on) override { writer_.Timer5s = on; }
    void SetReconnectBudget(int budget) override { writer_.ReconnectBudget = static_cast<std::uint32_t>(budget); }
    void SetExtendedWait(int seconds) override { writer_.ExtendedWait = static_cast<std::uint32_t>(seconds); }
    bool PortIsNetwork() override { return writer_.CurrentLink() == Link::Network; }
    bool PortIsUsb() override { return writer_.CurrentLink() == Link::Usb; }
    std::string NetProductName() override { return page_->Net.SProductNameE; }
    std::string NetSoftVersion() override { return page_->Net.SSoftVersion; }
    std::string ZelpRevision() override { return page_->Net.ZelpRevLabel; }
    void BindEvents(ProgressFn onProgress, TimeFn onTime, StatusFn onStatus) override;
    void AttachRun(WriteRun& run, RunView& view) override;

    // What the engine reads of the program's switches right now.
    const AppSwitches& EngineSwitches() const;
    // The check sheet's read-back over this engine and its communication test.
    ReadBackEngine& ReadBack() { return *readBack_; }
    // The check sheet's log switch on the serial, parallel, USB and network components.
    void SetDebugPrint(bool on);
    // The debug event: every byte the components move while their switch is on.
    void BindDebugPrint(std::function<void(const char* bytes, int size, int nType)> onDebugPrint)
    {
        writer_.OnDebugPrint = std::move(onDebugPrint);
    }
    // The current port (the self-test print).
    TQVCCC* CurrentPort() const { return writer_.CurrentPort(); }
    // The self-test print over the port the page's record names.
    void SelfTest();
    // The network search: every board that answers, or only the two known families.
    void FindAllBoards(bool all);
    // All of the above as the check sheet and the debug monitor reach it.
    CheckEngineAccess CheckAccess();

    // The port set-up page the engine identifies the printer through.
    CommSetupPage& Page() { return *page_; }
    TFirmWriter& Writer() { return writer_; }

private:
    class Switches;
    class Outputs;

    MainState& state_;
    TFirmWriter writer_;
    std::unique_ptr<Switches> switches_;
    std::unique_ptr<Outputs> outputs_;
    std::unique_ptr<CommSetupPage> page_;
    std::unique_ptr<WriterReadBack> readBack_;
    WriteRun* run_ = nullptr;
    RunView* view_ = nullptr;
    LinkLock link_;
};

// The binding the program hands to its main window: the engine above, the
// firmware list's adder that describes each listed file, and the check sheet's
// way to the engine.
RunBinding MakeFirmWriterBinding(MainState& state);

} // namespace qv
