#pragma once
// The application's switches that the engine reads at the moment it needs
// them (what it shows goes through engine_outputs.h). The program binds an
// implementation over its windows; tests use FixedSwitches.
#include <string>

namespace qv {

class AppSwitches {
public:
    virtual ~AppSwitches() = default;

    virtual bool TransferOn() const = 0;           // main window: write the firmware at all
    virtual bool SkipInfoCheck() const = 0;        // check sheet: skip the information-record check
    virtual int ResetMode() const = 0;             // 2: the interface reset line restarts the printer
    virtual bool DebugMode() const = 0;            // shows the negotiated speed
    virtual int PtrIDCheck() const = 0;            // 1: the printer ID must equal the file's
    virtual bool KeepPortOpen() const = 0;         // check sheet: "Not Close"
    virtual std::string CloseWait() const = 0;     // check sheet: 500 ms pauses after the exit on a W52 board
    virtual bool LowSpeed() const = 0;             // options: record protocol only
    virtual bool NoFlowControl() const = 0;        // port set-up: serial without DTR/DSR
    virtual std::string BoardLabel() const = 0;    // network board short code ("LXX", "W52")
    virtual std::string RevisionLabel() const = 0; // "RevD" or "RevI"
    virtual bool BootTypeEW() const = 0;           // the last identification saw boot type E or W
    virtual bool VersionCheckPossible() const = 0; // the run will compare versions
};

// Plain values: the engine's defaults without a program, and the tests' switches.
class FixedSwitches : public AppSwitches {
public:
    bool TransferOn() const override { return transferOn; }
    bool SkipInfoCheck() const override { return skipInfoCheck; }
    int ResetMode() const override { return resetMode; }
    bool DebugMode() const override { return debugMode; }
    int PtrIDCheck() const override { return ptrIDCheck; }
    bool KeepPortOpen() const override { return keepPortOpen; }
    std::string CloseWait() const override { return closeWait; }
    bool LowSpeed() const override { return lowSpeed; }
    bool NoFlowControl() const override { return noFlowControl; }
    std::string BoardLabel() const override { return boardLabel; }
    std::string RevisionLabel() const override { return revisionLabel; }
    bool BootTypeEW() const override { return bootTypeEW; }
    bool VersionCheckPossible() const override { return versionCheckPossible; }

    bool transferOn = true;
    bool skipInfoCheck = false;
    int resetMode = 1;
    bool debugMode = false;
    int ptrIDCheck = 1;
    bool keepPortOpen = false;
    std::string closeWait = "20";
    bool lowSpeed = false;
    bool noFlowControl = false;
    std::string boardLabel;
    std::string revisionLabel;
    bool bootTypeEW = false;
    bool versionCheckPossible = false;
};

} // namespace qv
