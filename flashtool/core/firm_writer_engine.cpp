#include "firm_writer_engine.h"

#include "host.h"
#include "run_entries.h"

namespace qv {

// What the engine reads of the application while it writes: the controls'
// values as the main window's state holds them.
class FirmWriterEngine::Switches final : public TAppSwitches {
public:
    explicit Switches(FirmWriterEngine& owner) : owner_(owner) {}

    bool TransferOn() const override { return owner_.state_.CBWriteFile; }
    bool SkipInfoCheck() const override { return owner_.state_.Info03CheckBox; }
    int ResetMode() const override { return owner_.state_.ResetMode; }
    bool DebugMode() const override { return owner_.state_.DebugPages != 0; }
    int PtrIDCheck() const override { return owner_.state_.PtrIDCheck; }
    bool KeepPortOpen() const override { return owner_.state_.CloseCheckBox; }
    std::string CloseWait() const override { return owner_.state_.CloseWait; }
    bool LowSpeed() const override { return owner_.state_.CBLowSpeed; }
    bool NoFlowControl() const override { return owner_.state_.CheckBox12Checked; }
    std::string BoardLabel() const override { return owner_.state_.ProLabel; }
    std::string RevisionLabel() const override { return owner_.state_.ZelpRevLabel; }
    bool BootTypeEW() const override;
    bool VersionCheckPossible() const override { return owner_.run_ && owner_.run_->VersionCheckPossible; }
    void SetBaudRateLabel(const std::string& text) override
    {
        if (owner_.view_)
            owner_.view_->ShowBaudRate(text);
    }
    void SetStatusBarText(const std::string& text) override
    {
        if (owner_.view_)
            owner_.view_->ShowStatusText(text);
    }

private:
    FirmWriterEngine& owner_;
};

// The port set-up page as the communication test sees it: its record is the
// main window's port record, its progress steps move the write page's bar.
class FirmWriterEngine::Page final : public TCommTestPage {
public:
    explicit Page(FirmWriterEngine& owner) : owner_(owner) {}

    TCommFile& CommSettings() override { return owner_.state_.Comm; }
    void StepProgress(int n) override
    {
        if (owner_.view_)
            owner_.view_->AdvanceProgress(n, static_cast<int>(owner_.writer_.ProgressTarget));
        else
            CurrentHost().Pump();
    }
    bool CloseCheckBox() const override { return owner_.state_.CloseCheckBox; }
    bool CommTestCheckBox() const override { return owner_.state_.CommTestCheckBox; }
    bool VerCheck() const override { return owner_.state_.VerCheck; }
    bool QVPrinterItem() const override { return owner_.state_.QVPrinterItem; }

private:
    FirmWriterEngine& owner_;
};

bool FirmWriterEngine::Switches::BootTypeEW() const { return owner_.page_->BootTypeEW == 1; }

FirmWriterEngine::FirmWriterEngine(MainState& state)
    : state_(state), switches_(std::make_unique<Switches>(*this)), page_(std::make_unique<Page>(*this))
{
    writer_.BindSwitches(switches_.get());
    writer_.CommTestHook = [this](bool keep, bool full) { return qv::CommTest(writer_, *page_, keep, full); };
    writer_.AdvanceProgress = [this](int step) {
        if (view_)
            view_->AdvanceProgress(step, static_cast<int>(writer_.ProgressTarget));
    };
    writer_.SetInterfaceFlags = [this](std::uint32_t flags) { qv::SetInterfaceFlags(page_->PrinterInfo, flags); };
}

FirmWriterEngine::~FirmWriterEngine()
{
    // The engine's hooks point into this object: none may fire after it.
    writer_.CommTestHook = nullptr;
    writer_.AdvanceProgress = nullptr;
    writer_.SetInterfaceFlags = nullptr;
    writer_.OnProgress = nullptr;
    writer_.OnTime = nullptr;
    writer_.OnStatus = nullptr;
    writer_.BindSwitches(nullptr);
}

void FirmWriterEngine::SetCommSettings(const TCommFile& comm) { writer_.SetCommSettings(comm); }

std::int32_t FirmWriterEngine::CommTest(bool keepWriteMode, bool fullQuery)
{
    return qv::CommTest(writer_, *page_, keepWriteMode, fullQuery);
}

TQVIDFile FirmWriterEngine::PrinterInfo() { return page_->PrinterInfo; }

bool FirmWriterEngine::BootTypeEW() { return page_->BootTypeEW == 1; }
void FirmWriterEngine::ClearBootTypeEW() { page_->BootTypeEW = 0; }

std::int32_t FirmWriterEngine::LeaveWriteMode() { return writer_.LeaveWriteMode(); }

void FirmWriterEngine::SendWriteModeExit()
{
    TQVCCC* port = writer_.CurrentPort();
    if (!port)
        return;
    port->Open();
    if (!port->GetIsOpen())
        port->Open();
    writer_.LeaveWriteMode();
    port->Close();
}

std::int32_t FirmWriterEngine::ResumeCheck(std::uint8_t fileHeaderID, std::uint8_t bootID, const std::string& bootVerStr)
{
    return writer_.ResumeCheck(fileHeaderID, bootID, bootVerStr);
}

std::int32_t FirmWriterEngine::WriteFirmware(const std::string& path, bool isLastFile)
{
    return writer_.WriteFirmware(path, isLastFile);
}

void FirmWriterEngine::BindEvents(ProgressFn onProgress, TimeFn onTime, StatusFn onStatus)
{
    writer_.OnProgress = std::move(onProgress);
    writer_.OnTime = std::move(onTime);
    writer_.OnStatus = std::move(onStatus);
}

void FirmWriterEngine::AttachRun(const WriteRun& run, RunView& view)
{
    run_ = &run;
    view_ = &view;
}

RunBinding MakeFirmWriterBinding(MainState& state)
{
    RunBinding b;
    b.engine = std::make_unique<FirmWriterEngine>(state);
    b.entries = [](const MainState& s) { return LoadRunEntries(s); };
    b.addFiles = AddListedFirmFiles;
    return b;
}

} // namespace qv
