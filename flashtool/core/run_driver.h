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

#include "comm_file.h"
#include "main_state.h"
#include "ver_check_file.h"
#include "qvid_file.h"

namespace qv {

// What the run reads of one firmware list entry.
struct RunFileEntry {
    std::string FilePath;
    std::string FileName;
    std::string Title;
    std::string PtrName;
    char FileType = 'M'; // 'R' boot rewrite program, 'B' boot program, 'M' main program, 'F' other
    std::uint8_t VerID = 255;
    std::string VerStr;
    bool HasInfo06 = false;
    bool TrueMain = false;
    std::uint8_t HeaderID = 0;
};

class WriteRun;
class RunView;

// The write engine and the port set-up page as the run uses them.
class RunEngine {
public:
    virtual ~RunEngine() = default;
    virtual void SetCommSettings(const TCommFile& comm) = 0;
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
    virtual std::int32_t WriteFirmware(const std::string& path, bool isLastFile) = 0;
    virtual void SetStopRequest(bool stop) = 0;
    virtual void SetProgressTarget(int target) = 0;
    virtual void SetTimer5s(bool on) = 0;
    virtual void SetReconnectBudget(int budget) = 0;
    virtual void SetExtendedWait(int seconds) = 0;
    virtual bool PortIsNetwork() = 0;
    virtual bool PortIsUsb() = 0;
    virtual std::string NetProductName() = 0; // the port page's network product label
    virtual std::string ZelpRevision() = 0;   // the port page's management revision label
    // The engine's progress, time and per-file status events, bound when a run
    // begins and left bound afterwards.
    using ProgressFn = std::function<void(int position, int phase)>;
    using TimeFn = std::function<void(int seconds, bool visible, int state)>;
    using StatusFn = std::function<void(int flag)>;
    virtual void BindEvents(ProgressFn onProgress, TimeFn onTime, StatusFn onStatus) {}
    // The run whose flags the engine reads while it writes (the version check)
    // and the page it moves step by step; both outlive the engine's use.
    virtual void AttachRun(const WriteRun& run, RunView& view) {}
};

// The write page and main window as the run drives them.
class RunView {
public:
    virtual ~RunView() = default;
    virtual void BeginWriteState() {}
    virtual void EndWriteState() {}
    virtual void ShowFileLabels(const std::vector<RunFileEntry>& list, int index) {}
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

// What the program needs to run writes: the engine, and the firmware list's
// entries as the engine's image loader describes them.
struct RunBinding {
    std::unique_ptr<RunEngine> engine;
    std::function<std::vector<RunFileEntry>(const MainState&)> entries;
    // The firmware list's adder for the start's settings and files; empty: the plain one.
    std::function<void(MainState&, const std::vector<std::string>&)> addFiles;
};

// Results that end a file with the boot loader still in write mode.
bool NeedsWriteModeExit(std::int32_t result);

class WriteRun {
public:
    WriteRun(MainState& state, RunEngine& engine, RunView& view) : state_(state), engine_(engine), view_(view) {}

    // The run: answers its final id (0, 100, 70, 90 or the id that ended it).
    std::int32_t DownLoadButtonClick(const std::vector<RunFileEntry>& list, const TCommFile& comm);
    // Asks whether to stop a running write; true when the stop was requested.
    bool RequestStop();

    std::int32_t CheckBeforeWrite();
    void ShowFileResult(int index, std::int32_t result);
    bool ConfirmNextFile(int index);
    // Compares After with Target; answers 90 on a mismatch, else `result`.
    std::int32_t FinalVersionCheck(std::int32_t result);
    void BootTypeCheck();

    TVerCheckFile Before, Target, After;
    bool StopFlag = false;
    bool VersionCheckPossible = false;
    std::int32_t FilesInRun = 0;
    std::int32_t FileNumber = 0;

    // The run's copy of the list (set by DownLoadButtonClick; tests may set it).
    std::vector<RunFileEntry> List;
    TCommFile Comm;

private:
    int ListCount() const;
    std::string ListText(int index, bool confirm) const;
    void ShowStartMessage(int slot);
    int Show(const std::string& text, BoxKind kind);
    bool Japanese() const { return state_.Language == kLangJapanese; }
    void EndRun();

    MainState& state_;
    RunEngine& engine_;
    RunView& view_;
    bool running_ = false;
};

} // namespace qv
