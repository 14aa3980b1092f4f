#pragma once
// The real write engine behind the run: TFirmWriter with its own port
// components, the port set-up page's communication test over the main
// window's port record, and the application switches the engine reads.
#include <memory>

#include "comm_test.h"
#include "firm_writer.h"
#include "run_driver.h"

namespace qv {

class FirmWriterEngine final : public RunEngine {
public:
    explicit FirmWriterEngine(MainState& state);
    ~FirmWriterEngine() override;

    void SetCommSettings(const TCommFile& comm) override;
    std::int32_t CommTest(bool keepWriteMode, bool fullQuery) override;
    TQVIDFile PrinterInfo() override;
    bool BootTypeEW() override;
    void ClearBootTypeEW() override;
    std::int32_t LeaveWriteMode() override;
    void ClosePort() override { writer_.ClosePort(); }
    void SendWriteModeExit() override;
    std::int32_t ResumeCheck(std::uint8_t fileHeaderID, std::uint8_t bootID, const std::string& bootVerStr) override;
    std::int32_t WriteFirmware(const std::string& path, bool isLastFile) override;
    void SetStopRequest(bool stop) override { writer_.SetStopRequest(stop); }
    void SetProgressTarget(int target) override { writer_.ProgressTarget = static_cast<std::uint32_t>(target); }
    void SetTimer5s(bool on) override { writer_.Timer5s = on; }
    void SetReconnectBudget(int budget) override { writer_.ReconnectBudget = static_cast<std::uint32_t>(budget); }
    void SetExtendedWait(int seconds) override { writer_.ExtendedWait = static_cast<std::uint32_t>(seconds); }
    bool PortIsNetwork() override { return writer_.CurrentSlot() == TFirmWriter::kNet; }
    bool PortIsUsb() override { return writer_.CurrentSlot() == TFirmWriter::kUsb; }
    // The port set-up page's network labels.
    std::string NetProductName() override { return state_.SProductNameE; }
    std::string ZelpRevision() override { return state_.ZelpRevLabel; }
    void BindEvents(ProgressFn onProgress, TimeFn onTime, StatusFn onStatus) override;
    void AttachRun(const WriteRun& run, RunView& view) override;

private:
    class Switches;
    class Page;

    MainState& state_;
    TFirmWriter writer_;
    std::unique_ptr<Switches> switches_;
    std::unique_ptr<Page> page_;
    const WriteRun* run_ = nullptr;
    RunView* view_ = nullptr;
};

// The binding the program hands to its main window: the engine above and the
// firmware list's entries loaded from the listed files.
RunBinding MakeFirmWriterBinding(MainState& state);

} // namespace qv
