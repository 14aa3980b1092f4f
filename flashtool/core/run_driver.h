#pragma once
// The write run over the firmware list: the pre-write check, the start index,
// the loop over the files, the result messages and the final version check.
// It drives the write engine and the write page through two small interfaces,
// so it runs the same in the program and against a scripted engine.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/comm_file.h"
#include "engine/image/firm_file.h"
#include "engine/qvid_file.h"
#include "flashtool/core/check_engine.h"
#include "flashtool/core/main_state.h"
#include "flashtool/core/ver_check_file.h"

namespace qv {

class WriteRun;
class RunView;

// The write engine and the port set-up page as the run uses them.
class RunEngine {
public:
    virtual ~RunEngine() = default;
    virtual void SetCommSettings(const TCommFile& comm) = 0;
    // Holds the link the record names (its port, or its network board) until
    // ReleaseLink, so that no other run, of either program, reaches the
    // printer between this run's opens (while it restarts). Empty when held;
    // else why not, as the port's failure reads.
    virtual std::string HoldLink(const TCommFile& comm) { return {}; }
    virtual void ReleaseLink() {}
    virtual std::int32_t CommTest(bool keepWriteMode, bool fullQuery) = 0;
    virtual TQVIDFile PrinterInfo() = 0;
    virtual bool BootTypeEW() = 0;
    virtual void ClearBootTypeEW() = 0;
    virtual std::int32_t LeaveWriteMode() = 0;
    virtual void ClosePort() {}
    // Opens the current port (twice when the first open did not take), leaves
    // write mode and closes the port; results are not looked at.
    virtual void SendWriteModeExit() = 0;
    virtual std::int32_t ResumeCheck(std::uint8_t fileHeaderID, std::uint8_t bootID, const std::string& bootVerStr) = 0;
    // Writes the listed file the entry describes; the engine reads the file's
    // data itself (the list keeps no image).
    virtual std::int32_t WriteFirmware(const TFirmFile& entry, bool isLastFile) = 0;
    virtual void SetStopRequest(bool stop) = 0;
    virtual void SetProgressTarget(int target) = 0;
    virtual void SetTimer5s(bool on) = 0;
    virtual void SetReconnectBudget(int budget) = 0;
    virtual void SetExtendedWait(int seconds) = 0;
    virtual bool PortIsNetwork() = 0;
    virtual bool PortIsUsb() = 0;
    virtual std::string NetProductName() = 0;           // the port page's network product label
    virtual std::string NetSoftVersion() { return {}; } // its software version label
    virtual std::string ZelpRevision() = 0;             // the port page's management revision label
    // The engine's progress, time and per-file status events, bound when a run
    // begins and left bound afterwards.
    using ProgressFn = std::function<void(int position, int phase)>;
    using TimeFn = std::function<void(int seconds, bool visible, int state)>;
    using StatusFn = std::function<void(int flag)>;
    virtual void BindEvents(ProgressFn onProgress, TimeFn onTime, StatusFn onStatus) {}
    // The run whose flags and port record the engine uses while it writes (the
    // version check, the identification) and the page it moves step by step;
    // both outlive the engine's use.
    virtual void AttachRun(WriteRun& run, RunView& view) {}
};

// The write page and main window as the run drives them.
class RunView {
public:
    virtual ~RunView() = default;
    virtual void BeginWriteState() {}
    virtual void EndWriteState() {}
    virtual void ShowFileLabels(const std::vector<TFirmFile>& list, int index) {}
    virtual void ShowPrinterName(const std::string& text) {}
    virtual void ShowPrinterSerial(const std::string& text) {}
    virtual void ResetProgress() {}
    virtual void ShowProgress(int position, int phase) {}
    virtual void ShowTimeout(int seconds, bool visible, int state) {}
    // Moves the bar the engine's progress target names (1 first, 2 third) by `step`; pumps.
    virtual void AdvanceProgress(int step, int progressTarget) {}
    // The negotiated speed (debug mode) and the main window's status text.
    virtual void ShowBaudRate(const std::string& text) {}
    virtual void ShowStatusText(const std::string& text) {}
    virtual void StartClock() {}
    virtual void StopClock() {}
    virtual void Pump() {}
    // A history line for a run that ended before a file (flag 0).
    virtual void WriteHistoryRecord(int flag) {}
    // Hidden debug check boxes.
    virtual bool ShowVer() { return false; }
    virtual bool SkipDlg() { return false; }
    virtual bool MessageCheckBox() { return false; }
};

// What the program needs to run writes: the engine, and the check sheet's way to it.
struct RunBinding {
    std::unique_ptr<RunEngine> engine;
    // The check sheet's, the self-print buttons' and the debug monitor's way to the engine.
    CheckEngineAccess check;
};

// Results that end a file with the boot loader still in write mode.
bool NeedsWriteModeExit(std::int32_t result);

class WriteRun {
public:
    WriteRun(MainState& state, RunEngine& engine, RunView& view) : state_(state), engine_(engine), view_(view) {}

    // The run over the state's firmware list and port record: answers its
    // final id (0, 100, 70, 90 or the id that ended it).
    std::int32_t DownLoadButtonClick();
    // Asks whether to stop a running write; true when the stop was requested.
    bool RequestStop();

    std::int32_t CheckBeforeWrite();
    void ShowFileResult(int index, std::int32_t result);
    bool ConfirmNextFile(int index);
    // Compares After with Target; answers 90 on a mismatch or when another
    // printer answered after the restart, else `result`.
    std::int32_t FinalVersionCheck(std::int32_t result);
    // Answers 90 when another printer answered after the restart, else `result`.
    std::int32_t BootTypeCheck(std::int32_t result);

    TVerCheckFile Before, Target, After;
    // The printer the pre-write check found: only its own answer after the
    // restart may judge the write.
    TQVIDFile Written;
    bool StopFlag = false;
    bool VersionCheckPossible = false;
    std::int32_t FilesInRun = 0;
    std::int32_t FileNumber = 0;

    RunEngine& Engine() const { return engine_; }

    // The run's copies of the list and of the port record, taken when it starts:
    // the pages may change the state's while the run pumps. The identification
    // of the run uses this record too.
    std::vector<TFirmFile> List;
    TCommFile Comm;
    bool Running() const { return running_; }

private:
    // Where the files with an information record 06 sit in the list.
    struct ListShape {
        int total = 0;
        int mains = 0, boots = 0, rewts = 0;
        int mainIdx = -1, bootIdx = -1, rewtIdx = -1;
    };

    // The run's steps.
    void BeginRun();
    // Ends a run before any file: history line, write state off.
    std::int32_t EndBeforeFiles(std::int32_t id, bool showLabels);
    // Says that the run's link is not free (`why`): the port's failure.
    std::int32_t LinkNotFree(const std::string& why);
    // The boot-ID check mode's start: 0, the main file, or -1 with the failure.
    int ResumeStart(std::int32_t& failure);
    // Writes from `start`; true when the loop ran past the last file.
    bool WriteFiles(int start, std::int32_t& result);

    // The pre-write check's jobs.
    // Identifies the printer over the run's record; 0 or the id that ends the run.
    std::int32_t IdentifyPrinter(TQVIDFile& id);
    // Before from the printer, Target from the list; the list's shape.
    ListShape RecordVersions(const TQVIDFile& id);
    bool ShapeIsCheckable(const ListShape& shape) const;
    // Sets the start index past the files the printer holds; true when it holds them all.
    bool ChooseStartIndex(const ListShape& shape);
    std::string SkipList(bool bootSame, bool mainSame) const;
    // A network board older than 1.20 writes slowly: 0 to go on, or 70.
    std::int32_t ConfirmSlowNetworkBoard(const TQVIDFile& id);
    void SetBoardWaits();
    // A USB driver older than 1.50 on an on-board interface: 0 to go on, or 70.
    std::int32_t CheckUsbDriver(const TQVIDFile& id);
    std::int32_t DeclineWrite();
    void SetAfterFileMessageMode();

    // The final check's message; settles the unknown versions of After and Target.
    std::string VersionMismatchText();
    // Whether a printer other than the one written answered the identification
    // after the restart (none answering is not another); says so as a caution
    // and as the run's outcome.
    bool OtherPrinterAnswered(const TQVIDFile& answered);

    int ListCount() const;
    std::string ListText(int index, bool confirm) const;
    void ShowStartMessage(int slot);
    int Show(const std::string& text, BoxKind kind);
    void EndRun();

    MainState& state_;
    RunEngine& engine_;
    RunView& view_;
    bool running_ = false;
};

} // namespace qv
