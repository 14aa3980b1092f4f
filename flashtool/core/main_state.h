#pragma once
// The main window's settings fields and the state of the controls that the
// settings file and the command line set; the windows mirror this model.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comm_file.h"
#include "message_table.h"

namespace qv {

inline constexpr int kMessageSlots = 33;  // slot 0 before the first file, slot i+1 after file i
inline constexpr int kMaxFirmFiles = 32;

struct TBootIDCheck {
    std::uint8_t Enabled = 0;
    std::int32_t BootID = 0;
    std::int32_t RewtFile = 0;
    std::int32_t BootFile = 0;
    std::int32_t MainFile = 0;
    std::string BootVerStr;
};

struct TMesDialog {
    std::int32_t DialogFlag = 0;
    std::string MessageText; // line breaks as CR LF
};

struct MainState {
    // Fields of the main window, with the values its constructor sets.
    std::uint8_t Busy = 0;
    std::int32_t WindowState = 0; // 0 normal, 1 minimised, 2 notification area only
    std::int32_t UserLevel = 0;   // 0 all sheets, 1 write sheet only, 2 no caution/error/information boxes
    std::int32_t Language = kLangEnglish;
    std::int32_t AutoWrite = 0;   // 0 manual, 1 write at start-up, 2 once
    std::int32_t ResetMode = 0;
    std::int32_t VersionComp = 0;
    std::string IdleTitle = "Romburn ";
    std::int32_t DebugPages = 0;
    std::uint8_t IsNT = 0; // no print spooler to stop on Linux
    TBootIDCheck BootIDCheck;
    std::array<std::optional<TMesDialog>, kMessageSlots> MesDialogs;
    std::int32_t SaveOnExit = 0;
    std::uint8_t PtrIDCheck = 1;

    // Menu items and check boxes that the settings file drives.
    bool IFInformationItem = false;
    bool CommTestCheckBox = false;
    bool FileSetItem = true;
    bool COMItem = true, LPTItem = true, USBItem = true, EthernetItem = true;
    bool NegoItem = true, CheckBox11Visible = true;   // "Negotiation"
    bool NoFlowItem = false, CheckBox12Visible = false; // "NoFlowControl"
    bool CheckBox12Checked = false;
    bool CBLowSpeed = false;
    bool QVPrinterItem = false;

    // The debug controls of the main window (shown with DebugPages) and the
    // check sheet's switches, as the engine, the run and the identification read them.
    bool CBWriteFile = true; // off: a write skips the transfer itself
    bool SkipDlg = false;
    bool ShowVer = false;
    bool VerCheck = false;
    bool Info03CheckBox = false;
    bool CloseCheckBox = false; // "Not Close"
    std::string CloseWait = "20";
    // The port set-up page's network board labels.
    std::string ProLabel;      // board short code
    std::string ZelpRevLabel;  // management revision
    std::string SProductNameE; // product name

    // The port set-up page's record, the history page's file name, the firmware list.
    TCommFile Comm;
    std::string HistoryFile;
    std::vector<std::string> Files;

    // The application's result (the exit code comes from it) and a close asked for
    // while the program starts.
    std::int32_t RunResult = 0;
    bool CloseRequested = false;

    BoxSettings Boxes() const { return BoxSettings{AutoWrite, Language, UserLevel}; }
};

} // namespace qv
