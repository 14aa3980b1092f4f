/*
 * Connects the writing engine to the application's state, its connection page and the write page.
 * The engine reads settings through Switches, reports through Outputs and calls back through hooks
 * that the constructor installs and the destructor removes. Most other methods pass a call on to
 * the writer or the connection page. AttachRun supplies the run and the view; without them
 * progress and speed texts are not shown and no run record is offered.
 */
#include "flashtool/core/firm_writer_engine.h"

#include <cstdio>
#include <optional>

#include "flashtool/core/console_report.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/net_environment.h"
#include "flashtool/core/self_test.h"
#include "platform/host.h"
#include "ports/qvnet.h"

namespace qv {

// What the engine reads of the application while it writes: the controls'
// values as the main window's state holds them.
class FirmWriterEngine::Switches final : public AppSwitches {
public:
    explicit Switches(FirmWriterEngine& owner) : owner_(owner) {}

    // The getters read the state at each call and keep no copy, so a value changed during a run is
    // seen at the engine's next question.
    bool TransferOn() const override { return owner_.state_.CBWriteFile; }
    bool SkipInfoCheck() const override { return owner_.state_.Check.Info03CheckBox; }
    int ResetMode() const override { return owner_.state_.ResetMode; }
    bool DebugMode() const override { return owner_.state_.DebugPages != 0; }
    int PtrIDCheck() const override { return owner_.state_.PtrIDCheck; }
    bool KeepPortOpen() const override { return owner_.state_.Check.CloseCheckBox; }
    std::string CloseWait() const override { return owner_.state_.Check.CloseWait; }
    bool LowSpeed() const override { return owner_.state_.CBLowSpeed; }
    bool NoFlowControl() const override { return owner_.state_.CheckBox12Checked; }
    std::string BoardLabel() const override { return owner_.page_->Net.ProLabel; }
    std::string RevisionLabel() const override { return owner_.page_->Net.ZelpRevLabel; }
    bool BootTypeEW() const override;
    // Without an attached run the answer is false.
    bool VersionCheckPossible() const override { return owner_.run_ && owner_.run_->VersionCheckPossible; }

private:
    FirmWriterEngine& owner_;
};

// What the engine shows, worded by the message table and shown on the write page.
class FirmWriterEngine::Outputs final : public EngineOutputs {
public:
    explicit Outputs(FirmWriterEngine& owner) : owner_(owner) {}

    // Goes to the host directly and not through the view, so a notice also appears before
    // AttachRun.
    void Notice(const std::string& text) override { CurrentHost().PlainBox(text, PlainBoxCaption()); }
    void SpeedNegotiated(int beforeBps, int afterBps) override
    {
        Show(SpeedLabelText(beforeBps, afterBps), SpeedStatusText(beforeBps, afterBps));
    }
    void WriteStarted() override { Show(std::string(), std::string()); }
    void FileWritten() override
    {
        // Clears the status text only; the speed label keeps the negotiated rate.
        if (owner_.view_)
            owner_.view_->ShowStatusText(std::string());
    }
    void PortOpened(const std::string& failure) override { owner_.state_.PortOpenFailure = failure; }

private:
    void Show(const std::string& label, const std::string& statusText)
    {
        if (!owner_.view_)
            return;
        owner_.view_->ShowBaudRate(label);
        owner_.view_->ShowStatusText(statusText);
    }

    FirmWriterEngine& owner_;
};

bool FirmWriterEngine::Switches::BootTypeEW() const
{
    return owner_.page_->BootTypeEW == 1;
}

// The adapters only store the reference to this object, so they can be made before it is complete.
// The read-back dereferences page_, which therefore has to be initialized before it; member order
// in the class decides that, not the order written here.
FirmWriterEngine::FirmWriterEngine(MainState& state)
    : state_(state), switches_(std::make_unique<Switches>(*this)), outputs_(std::make_unique<Outputs>(*this)),
      page_(std::make_unique<CommSetupPage>(state, writer_)),
      readBack_(std::make_unique<WriterReadBack>(writer_, *page_))
{
    if (auto* net = dynamic_cast<TQVNET*>(writer_.Component(Link::Network)))
        ApplyNetEnvironment(net->Settings);
    // While a run goes on, its identification and its files use the run's record.
    page_->RunRecord = [this]() -> TCommFile* { return run_ && run_->Running() ? &run_->Comm : nullptr; };
    // The identification's progress steps move the write page's bar.
    page_->OnStepProgress = [this](int n) {
        // An identification can run before a view is attached; the host is then pumped at each
        // step in place of moving the bar.
        if (view_)
            view_->AdvanceProgress(n, static_cast<int>(writer_.ProgressTarget));
        else
            CurrentHost().Pump();
    };
    writer_.BindSwitches(switches_.get());
    writer_.BindOutputs(outputs_.get());
    writer_.CommTestHook = [this](bool keep, bool full) { return qv::CommTest(writer_, *page_, keep, full); };
    writer_.AdvanceProgress = [this](int step) {
        if (view_)
            view_->AdvanceProgress(step, static_cast<int>(writer_.ProgressTarget));
    };
    writer_.SetInterfaceFlags = [this](std::uint32_t flags) { qv::SetInterfaceFlags(page_->PrinterInfo, flags); };
    // Resets what is known of the printer but carries the interface code over the reset, then
    // posts the emptied record. Without the saved copy the assignment would wipe the code as well.
    writer_.ForgetPrinter = [this] {
        const std::uint32_t code = page_->PrinterInfo.InterfaceCode;
        page_->PrinterInfo = TQVIDFile{};
        page_->PrinterInfo.InterfaceCode = code;
        page_->PostPrinterInfo();
    };
}

FirmWriterEngine::~FirmWriterEngine()
{
    // The engine's hooks point into this object: none may fire after it.
    writer_.CommTestHook = nullptr;
    writer_.AdvanceProgress = nullptr;
    writer_.SetInterfaceFlags = nullptr;
    writer_.ForgetPrinter = nullptr;
    // These three come from BindEvents and may refer to objects of its caller.
    writer_.OnProgress = nullptr;
    writer_.OnTime = nullptr;
    writer_.OnStatus = nullptr;
    writer_.OnDebugPrint = nullptr;
    // The adapters are members and are destroyed after this body. Unbinding them here means the
    // writer holds no pointer to them, in whatever order the members go.
    writer_.BindSwitches(nullptr);
    writer_.BindOutputs(nullptr);
    page_->OnStepProgress = nullptr;
}

void FirmWriterEngine::SetCommSettings(const TCommFile& comm)
{
    writer_.SetCommSettings(comm);
}

// Claims the device or board for this instance. Returns an empty text when the link is held or has
// no name to lock, otherwise the message to show. The settings given are not changed; only the
// copy gets the normalized interface.
std::string FirmWriterEngine::HoldLink(const TCommFile& comm)
{
    std::string link;
    TCommFile opened = comm; // the port the engine opens: any other interface value is serial
    opened.IF = static_cast<std::int32_t>(LinkOfInterface(comm.IF));
    if (opened.IF == static_cast<std::int32_t>(Link::Network)) {
        // Boards are told apart by address and data port (several may share an address).
        const auto* net = dynamic_cast<const TQVNET*>(writer_.Component(Link::Network));
        // Four parts of up to three digits need 16 bytes with the terminator; snprintf would cut a
        // longer text, not overrun the buffer.
        char address[32];
        std::snprintf(address, sizeof address, "%d.%d.%d.%d", comm.IP[0], comm.IP[1], comm.IP[2], comm.IP[3]);
        // Without a network component the default data port completes the name.
        link = NetworkLink(address, net ? net->Settings.TcpPort : NetSettings{}.TcpPort);
    } else if (const std::optional<std::string> device = PortDevice(opened)) {
        link = DeviceLink(*device);
    }
    if (link.empty())
        return {}; // no device to name: its open fails and says so
    switch (link_.Take(link)) {
    case LinkLock::Result::Held: return {};
    case LinkLock::Result::InUse: {
        // A holder whose process id is not known (0 or less) leaves its place in the message
        // empty.
        const std::string holder = link_.HolderPid() > 0
            ? FillText(GetOwnText(OwnText::LinkHolder, state_.Language), {std::to_string(link_.HolderPid())})
            : std::string();
        return FillText(GetOwnText(OwnText::LinkInUse, state_.Language), {holder});
    }
    case LinkLock::Result::Failed: break;
    }
    return FillText(GetOwnText(OwnText::LinkNotHeld, state_.Language), {link_.Failure()});
}

std::int32_t FirmWriterEngine::CommTest(bool keepWriteMode, bool fullQuery)
{
    // The qv:: is needed: a plain CommTest would find this member and not the free function.
    return qv::CommTest(writer_, *page_, keepWriteMode, fullQuery);
}

TQVIDFile FirmWriterEngine::PrinterInfo()
{
    // Returned by value: a later identification does not change what the caller holds.
    return page_->PrinterInfo;
}

bool FirmWriterEngine::BootTypeEW()
{
    return page_->BootTypeEW == 1;
}
void FirmWriterEngine::ClearBootTypeEW()
{
    page_->BootTypeEW = 0;
}

const AppSwitches& FirmWriterEngine::EngineSwitches() const
{
    return *switches_;
}

void FirmWriterEngine::SetDebugPrint(bool on)
{
    for (Link link : {Link::Serial, Link::Parallel, Link::Usb, Link::Network})
        if (TQVCCC* port = writer_.Component(link))
            port->SetDebugPrint(on);
}

void FirmWriterEngine::SelfTest()
{
    // The order matters: the page first refreshes its settings, the writer then takes them, and
    // only then is the current port asked for. With no port nothing is sent.
    page_->UpdateCommSettings();
    writer_.SetCommSettings(page_->CommSettings());
    if (TQVCCC* port = writer_.CurrentPort())
        SendSelfTest(*port);
}

void FirmWriterEngine::FindAllBoards(bool all)
{
    if (auto* net = dynamic_cast<TQVNET*>(writer_.Component(Link::Network)))
        net->FindType(all);
}

CheckEngineAccess FirmWriterEngine::CheckAccess()
{
    // The functions capture this object and readBack stays owned by it, so the result must not be
    // used after the engine is gone.
    CheckEngineAccess a;
    a.readBack = readBack_.get();
    a.portTest = [this] { page_->TestButtonClick(); };
    a.selfTest = [this] { SelfTest(); };
    a.setDebugPrint = [this](bool on) { SetDebugPrint(on); };
    a.bindDebugPrint = [this](DebugPrintFn fn) { BindDebugPrint(std::move(fn)); };
    a.findAllBoards = [this](bool all) { FindAllBoards(all); };
    return a;
}

std::int32_t FirmWriterEngine::LeaveWriteMode()
{
    return writer_.LeaveWriteMode();
}

void FirmWriterEngine::SendWriteModeExit()
{
    TQVCCC* port = writer_.CurrentPort();
    if (!port)
        return;
    // One failed open is tried once more before the exit is sent; the port is closed afterwards
    // whatever the outcome.
    port->Open();
    if (!port->GetIsOpen())
        port->Open();
    // A stop leaves the printer as it can: no outcome to report.
    static_cast<void>(writer_.LeaveWriteMode());
    port->Close();
}

std::int32_t FirmWriterEngine::ResumeCheck(std::uint8_t fileHeaderID, std::uint8_t bootID,
                                           const std::string& bootVerStr)
{
    return writer_.ResumeCheck(fileHeaderID, bootID, bootVerStr);
}

std::int32_t FirmWriterEngine::WriteFirmware(const TFirmFile& entry, bool isLastFile)
{
    // Only the path and the last-file flag reach the writer; the entry's other fields play no part
    // here.
    return writer_.WriteFirmware(entry.FilePath, isLastFile);
}

void FirmWriterEngine::BindEvents(ProgressFn onProgress, TimeFn onTime, StatusFn onStatus)
{
    // Replaces the earlier handlers; an empty function unbinds its event.
    writer_.OnProgress = std::move(onProgress);
    writer_.OnTime = std::move(onTime);
    writer_.OnStatus = std::move(onStatus);
}

void FirmWriterEngine::AttachRun(WriteRun& run, RunView& view)
{
    // Keeps bare addresses and takes no ownership: both objects must stay alive while the engine
    // can still call back. A second call replaces both.
    run_ = &run;
    view_ = &view;
}

RunBinding MakeFirmWriterBinding(MainState& state)
{
    auto engine = std::make_unique<FirmWriterEngine>(state);
    RunBinding b;
    // Taken before the move, which leaves the local pointer null. The engine object itself stays
    // where it is, so the captured pointers remain valid as long as the binding owns it.
    b.check = engine->CheckAccess();
    b.engine = std::move(engine);
    return b;
}

} // namespace qv
