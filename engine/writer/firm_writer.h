#pragma once
// The write engine: owns the four port components, turns the port settings
// into component settings, talks to the printer's boot loader and reports
// progress, elapsed seconds and each file's outcome through three events.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/comm_file.h"
#include "engine/image/firm_file.h"
#include "engine/link.h"
#include "engine/result_ids.h"
#include "engine/writer/app_switches.h"
#include "engine/writer/engine_outputs.h"
#include "engine/writer/link_traits.h"
#include "engine/writer/port_controls.h"
#include "engine/writer/status_reader.h"
#include "ports/queue_buffer.h"
#include "ports/qvccc.h"

namespace qv {

class TFirmWriter {
public:
    TFirmWriter();
    ~TFirmWriter();
    TFirmWriter(const TFirmWriter&) = delete;
    TFirmWriter& operator=(const TFirmWriter&) = delete;

    // --- components ---
    // Replaces a component (the engine then owns it). The control objects
    // may be null; they must outlive their use.
    void SetSerialComponent(std::unique_ptr<TQVCCC> port, SerialControl* control);
    void SetComponent(Link link, std::unique_ptr<TQVCCC> port);
    // Plugs a component the caller keeps (tests: a simulator's port).
    void UseComponent(Link link, TQVCCC* port);
    void SetSerialControl(SerialControl* control) { serialControl_ = control; }
    void SetNumberedControl(Link link, NumberedControl* control);
    void SetNetControl(NetControl* control) { netControl_ = control; }
    TQVCCC* Component(Link link) const { return ports_[int(link)]; }
    SerialControl* SerialPortControl() const { return serialControl_; }
    NetControl* NetBoardControl() const { return netControl_; }

    // The application's switches; without a binding the engine uses its defaults.
    void BindSwitches(AppSwitches* switches) { switches_ = switches ? switches : &defaults_; }
    const AppSwitches& Switches() const { return *switches_; }
    AppSwitches& Switches() { return *switches_; }
    // Where the engine's notices and speed texts go; without a binding, plain boxes.
    void BindOutputs(EngineOutputs* outputs) { outputs_ = outputs ? outputs : &defaultOutputs_; }

    // --- module operations ---
    void SetCommSettings(const TCommFile& cf);
    [[nodiscard]] int OpenPort();
    int ClosePort();
    void EndSession();
    void SetStopRequest(bool on) { StopRequest = on ? 1 : 0; }
    void SetWriteModeFlag(bool on) { InWriteMode = on ? 1 : 0; }
    int ReportStatus(int flag);

    // Runs pending events once and delivers the one-second ticks that fell due.
    void Pump();
    void TimerOn();
    void TimerOff();
    bool TimerIsOn() const { return timerOn_; }

    TQVCCC* CurrentPort() const { return ports_[int(link_)]; }
    Link CurrentLink() const { return link_; }
    const LinkTraits& Traits() const { return TraitsOf(link_); }
    // What a printer restart does to the current link (a virtual serial port reconnects).
    RestartKind Restarting() const;
    StatusSource Source() { return StatusSource{CurrentPort(), link_, &StatusQueue}; }
    const TCommFile& CommFile() const { return commFile_; }

    // --- replies ---
    int ReadStatusByte() { return qv::ReadStatusByte(Source()); }
    int ReadByteRetry() { return qv::ReadByteRetry(Source()); }
    int ReadStatusReply(std::uint8_t* buffer, std::uint32_t& length)
    {
        return qv::ReadStatusReply(Source(), buffer, length);
    }
    void Drain(); // Read, pause, Read: what a step drops before it speaks
    // Writes a whole frame; false unless every byte went out.
    bool Send(const char* data, std::size_t n);
    bool Send(const std::string& frame) { return Send(frame.data(), frame.size()); }

    // --- synchronisation and write mode ---
    // How the printer answered the printer-ID question after the initialise sequence.
    enum class PrinterMode { Silent, Normal, Write, Other };
    struct SyncAnswer {
        PrinterMode mode;
        std::uint8_t printerId;
    };
    [[nodiscard]] SyncAnswer AskPrinterMode();
    [[nodiscard]] int SyncPrinter();
    [[nodiscard]] int EnterWriteMode(const TFirmFile& entry);
    [[nodiscard]] int LeaveWriteMode();
    [[nodiscard]] int WaitStatus(int n);
    // Asks the printer ID: 1 the write mode answered `id`, 0 normal mode answered, -1 anything else.
    int CheckPrinterID(std::uint8_t id);
    bool QueryHighSpeedProtocol(bool& offered);
    bool QueryMaxBlockSize(std::uint32_t& size);
    bool QueryBootType(int& type);

    // --- checks ---
    [[nodiscard]] int CheckInfoRecord03(const TFirmFile& entry);
    [[nodiscard]] int ResumeCheck(std::uint8_t filePrinterId, std::uint8_t bootId, const std::string& bootVersion);

    // --- speed and transfer ---
    [[nodiscard]] int NegotiateBaudRate();
    [[nodiscard]] int SendFirmwareData(TFile& image);

    // --- write of one file ---
    [[nodiscard]] int WriteFirmware(const std::string& path, bool lastFile);
    void AbortWrite();
    int FreeImage();
    // The entry of the file being written.
    const TFirmFile& Entry() const { return entry_; }
    [[nodiscard]] int Reconnect(int base, int limit, int phase);

    // Calls into the application: the port set-up page's communication test,
    // the write page's restart bar and the main window's interface flags.
    std::function<int(bool keepWriteMode, bool fullQuery)> CommTestHook;
    std::function<void(int step)> AdvanceProgress;
    std::function<void(std::uint32_t flags)> SetInterfaceFlags;
    // Sets the printer identification to unknown (the interface code kept):
    // no printer answered after the restart.
    std::function<void()> ForgetPrinter;

    // --- events ---
    std::function<void(int position, int phase)> OnProgress;
    std::function<void(int seconds, bool visible, int state)> OnTime;
    std::function<void(int flag)> OnStatus;
    // Bytes a component moved (nType 0 sent, 1 received), for the debug monitor.
    std::function<void(const char* bytes, int size, int nType)> OnDebugPrint;

    void DoProgress(int position, int phase)
    {
        if (OnProgress)
            OnProgress(position, phase);
    }
    void DoTime(int seconds, bool visible, int state)
    {
        if (OnTime)
            OnTime(seconds, visible, state);
    }
    void DoStatus(int flag)
    {
        if (OnStatus)
            OnStatus(flag);
    }
    void TimerTimer();
    EngineOutputs& Outputs() { return *outputs_; }

    // --- state ---
    std::uint8_t InWriteMode = 0;
    std::uint32_t State = 0;
    std::uint32_t Seconds = 0;
    std::uint8_t StopRequest = 0;
    std::uint8_t NegotiationWanted = 0;
    std::uint32_t ProgressTarget = 0;
    std::uint32_t ReconnectBudget = 32;
    std::uint32_t ExtendedWait = 0;
    std::uint8_t LowSpeedMode = 0;
    std::uint32_t VirtualComPort = 0;
    bool Timer5s = false;
    TQueueBuffer StatusQueue{512};

    // The identification's opening of the port: the link's time-outs for a
    // test, then as many tries as the link gives. Answers the port's result.
    [[nodiscard]] int OpenForTest();
    // The initialise sequence, then the replies it brings are dropped.
    // `progress` is told 5 after the sequence went out and 20 after the drop.
    [[nodiscard]] bool SendInitSequence(const std::function<void(int)>& progress = {});

private:
    [[nodiscard]] int SyncThreeTimes();
    // One step of the preparation: skipped unless `when`; the stop check
    // before it; the step (none: a bare check or progress point); the
    // progress point it reaches.
    struct PrepStep {
        bool when;
        bool stopCheck;
        int (TFirmWriter::*run)();
        int progress;
    };
    [[nodiscard]] int RunSteps(std::initializer_list<PrepStep> steps);
    [[nodiscard]] int Prepare();
    [[nodiscard]] int Transfer();
    void FinishFile();
    [[nodiscard]] int LoadImage();
    [[nodiscard]] int EnterEntryWriteMode();
    [[nodiscard]] int CheckEntryInfo();
    [[nodiscard]] int EnterFileState();
    [[nodiscard]] int EnterTransferState();
    [[nodiscard]] int NegotiateAndShow();
    bool StopSeen();
    int Stop();
    int Fail(int id);
    void StepPause(int position, bool pumpAndCheck);
    void PauseSteps(std::initializer_list<int> positions, bool pumpAndCheck);
    [[nodiscard]] bool PauseStepsStoppable(int from, int to, int step);
    bool ReconnectingPort() const { return Restarting() != RestartKind::Waits; }
    void SetComponentTimeouts(TQVCCC& port, bool forTest);
    [[nodiscard]] int Restart(bool lastFile);
    [[nodiscard]] int ResetPath(bool identify);
    [[nodiscard]] int ResetPathIdentify();
    [[nodiscard]] int ExitPath(bool lastFile, bool identify);
    [[nodiscard]] int ExitReconnect(bool lastFile, bool identify);
    [[nodiscard]] int ExitIdentifyOverBoard(bool lxx);
    [[nodiscard]] int IdentifyAgain();
    [[nodiscard]] int RestartNetBoard(bool lxx, int pauseMs);
    [[nodiscard]] int ReconnectOrStop(int base, int limit);
    int CallCommTest(bool keepWriteMode, bool fullQuery);
    void WaitBoardAfterExit();

    [[nodiscard]] int BlockTransfer(TFile& image);
    [[nodiscard]] int SendBlock(const TBlockInfo& block, bool last, int position, std::uint8_t headerId, bool& ended);
    [[nodiscard]] int RecordTransfer(TFile& image);
    [[nodiscard]] int SendRecord(const RecordRef& record, bool last, int position, bool& ended);
    [[nodiscard]] int ZeroFlood(std::uint32_t budget, std::uint8_t headerId, bool statusMayLead);
    [[nodiscard]] bool PrinterIdAnswers(std::uint8_t id, bool statusMayLead);
    void StartWaitClock(int n);
    void EndWait();
    void BindDebug(TQVCCC* port);
    void DropComControl(Link link);

    std::array<std::unique_ptr<TQVCCC>, kLinkCount> owned_;
    std::array<TQVCCC*, kLinkCount> ports_{};
    std::array<NumberedControl*, kLinkCount> numbered_{};
    std::unique_ptr<SerialControl> comControl_;
    // The built-in parallel and USB components' controls, by slot.
    std::array<std::unique_ptr<NumberedControl>, kLinkCount> numberedOwn_;
    std::unique_ptr<NetControl> netOwnControl_;
    SerialControl* serialControl_ = nullptr;
    NetControl* netControl_ = nullptr;
    Link link_ = Link::Serial;
    TCommFile commFile_;
    FixedSwitches defaults_;
    AppSwitches* switches_ = &defaults_;
    EngineOutputs defaultOutputs_;
    EngineOutputs* outputs_ = &defaultOutputs_;

    bool timerOn_ = false;
    std::int64_t nextTickMs_ = 0;
    // Seconds of the running status wait; moves with every tick, also outside a write.
    int waitSeconds_ = 0;

    std::unique_ptr<TFile> image_;
    TFirmFile entry_;

    std::uint8_t reply_[kReplyBufferSize] = {};
    std::uint32_t replyLength_ = 0;
};

} // namespace qv
