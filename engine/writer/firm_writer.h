#pragma once
// The write engine: owns the four port components, turns the port settings
// into component settings, talks to the printer's boot loader and reports
// progress, elapsed seconds and each file's outcome through three events.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app_switches.h"
#include "comm_file.h"
#include "firm_file.h"
#include "port_controls.h"
#include "queue_buffer.h"
#include "qvccc.h"
#include "status_reader.h"

namespace qv {

// Result ids of the engine's steps (1 is a step's success).
enum : int {
    kStepOk = 1,
    kIdFileWritten = 100,
    kIdPortNotOpened = 10,
    kIdFileUnreadable = 12,
    kIdFileNotFirmware = 13,
    kIdFileInvalid = 54,
    kIdFileS1 = 55,
    kIdNoSync = 11,
    kIdNegotiation = 18,
    kIdWriteModeNotEntered = 17,
    kIdPrinterIdDiffers = 19,
    kIdNoValidStatus = 21,
    kIdBadStatus = 22,
    kIdExitNotWritten = 24,
    kIdEraseError = 27,
    kIdBufferFull = 28,
    kIdPortNotClosed = 30,
    kIdStopped = 70,
    kIdResumeFirstFile = 80,
    kIdResumeMainFile = 81,
    kIdWriteFailed = 400,
    kIdChecksumStatus = 403,
    kIdLineStatus = 404,
    kIdCrcStatus = 407,
    kIdSizeStatus = 408,
    kIdAddressStatus = 409,
    kIdWriteStatus = 410,
    kIdRecordOkInBlocks = 411,
    kIdHeaderOkAfterData = 412,
    kIdDataOkAfterHeader = 413,
    kIdEndMisplaced = 414,
    kIdOverwriteStatus = 417,
    kIdHighSpeedAnswer = 600,
    kIdMaxBlockAnswer = 601,
    kIdNoMemory = 1002,
    kIdCheckGeneral = 10300,
};

inline constexpr int kWaitBadAnswer = 192;

class TFirmWriter {
public:
    enum Slot : int { kCom = 0, kLpt = 1, kUsb = 2, kNet = 3 };

    TFirmWriter();
    ~TFirmWriter();
    TFirmWriter(const TFirmWriter&) = delete;
    TFirmWriter& operator=(const TFirmWriter&) = delete;

    // --- components ---
    // Replaces a component (the engine then owns it). The control objects
    // may be null; they must outlive their use.
    void SetSerialComponent(std::unique_ptr<TQVCCC> port, TSerialControl* control);
    void SetComponent(Slot slot, std::unique_ptr<TQVCCC> port);
    // Plugs a component the caller keeps (tests: a simulator's port).
    void UseComponent(Slot slot, TQVCCC* port);
    void SetSerialControl(TSerialControl* control) { serialControl_ = control; }
    void SetNumberedControl(Slot slot, TNumberedControl* control);
    void SetNetControl(TNetControl* control) { netControl_ = control; }
    TQVCCC* Component(Slot slot) const { return ports_[slot]; }
    TSerialControl* SerialControl() const { return serialControl_; }
    TNetControl* NetControl() const { return netControl_; }

    // The application's switches; without a binding the engine uses its defaults.
    void BindSwitches(TAppSwitches* switches) { switches_ = switches ? switches : &defaults_; }
    const TAppSwitches& Switches() const { return *switches_; }
    TAppSwitches& Switches() { return *switches_; }

    // --- module operations ---
    void SetCommSettings(const TCommFile& cf);
    int OpenPort();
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

    TQVCCC* CurrentPort() const { return ports_[current_]; }
    Slot CurrentSlot() const { return current_; }
    PortKind CurrentKind() const { return PortKind(int(current_)); }
    StatusSource Source() { return StatusSource{CurrentPort(), CurrentKind(), &StatusQueue}; }
    const TCommFile& CommFile() const { return commFile_; }

    // --- replies ---
    int ReadStatusByte() { return qv::ReadStatusByte(Source()); }
    int ReadByteRetry() { return qv::ReadByteRetry(Source()); }
    int ReadStatusReply(std::uint8_t* buffer, std::uint32_t& length) { return qv::ReadStatusReply(Source(), buffer, length); }
    void Drain();        // Read, pause, Read: what a step drops before it speaks
    // Writes a whole frame; false unless every byte went out.
    bool Send(const char* data, std::size_t n);
    bool Send(const std::string& frame) { return Send(frame.data(), frame.size()); }

    // --- synchronisation and write mode ---
    int SyncPrinter();
    int EnterWriteMode(const TFirmFile& entry);
    int LeaveWriteMode();
    int WaitStatus(int n);
    int CheckPrinterID(std::uint8_t id);
    bool QueryHighSpeedProtocol(bool& offered);
    bool QueryMaxBlockSize(std::uint32_t& size);
    bool QueryBootType(int& type);

    // --- checks ---
    int CheckInfoRecord03(const TFirmFile& entry);
    int ResumeCheck(std::uint8_t filePrinterId, std::uint8_t bootId, const std::string& bootVersion);

    // --- speed and transfer ---
    int NegotiateBaudRate();
    int SendFirmwareData(TFile& image);

    // --- write of one file ---
    int WriteFirmware(const std::string& path, bool lastFile);
    void AbortWrite();
    int FreeImage();
    // The entry of the file being written.
    const TFirmFile& Entry() const { return entry_; }
    int Reconnect(int base, int limit, int phase);

    // Calls into the application: the port set-up page's communication test,
    // the write page's restart bar and the main window's interface flags.
    std::function<int(bool keepWriteMode, bool fullQuery)> CommTestHook;
    std::function<void(int step)> AdvanceProgress;
    std::function<void(std::uint32_t flags)> SetInterfaceFlags;

    // --- events ---
    std::function<void(int position, int phase)> OnProgress;
    std::function<void(int seconds, bool visible, int state)> OnTime;
    std::function<void(int flag)> OnStatus;
    // Bytes a component moved (nType 0 sent, 1 received), for the debug monitor.
    std::function<void(const char* bytes, int size, int nType)> OnDebugPrint;

    void DoProgress(int position, int phase) { if (OnProgress) OnProgress(position, phase); }
    void DoTime(int seconds, bool visible, int state) { if (OnTime) OnTime(seconds, visible, state); }
    void DoStatus(int flag) { if (OnStatus) OnStatus(flag); }
    void TimerTimer();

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

private:
    int SyncThreeTimes();
    bool StopSeen();
    int Stop();
    int Fail(int id);
    void StepPause(int position, bool pumpAndCheck);
    bool ReconnectingPort() const;
    int Restart(bool lastFile);
    int ResetPath(bool lastFile, bool identify);
    int ExitPath(bool lastFile, bool identify);
    int RestartNetBoard(bool lxx, int pauseMs);
    int CallCommTest(bool keepWriteMode, bool fullQuery);

    int BlockTransfer(TFile& image);
    int RecordTransfer(TFile& image);
    void EndWait();
    void BindDebug(TQVCCC* port);
    void DropComControl(Slot slot);

    std::array<std::unique_ptr<TQVCCC>, 4> owned_;
    std::array<TQVCCC*, 4> ports_{};
    std::array<TNumberedControl*, 4> numbered_{};
    std::unique_ptr<TSerialControl> comControl_;
    // The built-in parallel and USB components' controls, by slot.
    std::array<std::unique_ptr<TNumberedControl>, 4> numberedOwn_;
    std::unique_ptr<TNetControl> netOwnControl_;
    TSerialControl* serialControl_ = nullptr;
    TNetControl* netControl_ = nullptr;
    Slot current_ = kCom;
    TCommFile commFile_;
    TFixedSwitches defaults_;
    TAppSwitches* switches_ = &defaults_;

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
