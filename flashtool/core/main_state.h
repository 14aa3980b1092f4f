#pragma once
// MainState: Romburn's one model. It holds the settings fields of the main
// window, the state of the controls that the settings file and the command
// line set, the live port record, the firmware list and the message slots.
// The windows are views of it: they read and write these fields and refresh
// from them; the run reads the list and the port record from here.
//
// Plain data on purpose: copyable, no signals, no locking (everything runs on
// the UI thread), so a test builds one field by field.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/comm_file.h"
#include "engine/image/firm_file.h"
#include "flashtool/core/check_options.h"
#include "flashtool/core/message_table.h"

namespace qv {

inline constexpr int kMessageSlots = 33; // slot 0 before the first file, slot i+1 after file i
inline constexpr int kMaxFirmFiles = 32;

struct TBootIDCheck {
    std::uint8_t Enabled = 0;
    std::int32_t BootID = 0;
    std::int32_t RewtFile = 0;
    std::int32_t BootFile = 0;
    std::int32_t MainFile = 0;
    std::string BootVerStr;
};

// A file the firmware list was given in an unattended start and did not take.
struct ListRefusal {
    std::int32_t id = 0; // the caution that says why (40 when the file is not there at all)
    std::string path;    // the file as given, or what names the missing one
    // A listed file of this name stands in for it (a settings file's names are
    // looked for in three places); empty when none can.
    std::string fileName;
    // Why, when the id's own text would not say it (a file that is there but
    // is no firmware file the list takes).
    std::optional<OwnText> why;
    // The system's or the archive's own words for it (a full disk, a damaged
    // member), said after the path.
    std::string detail{};
    // The message that says why, when the id is the start's result rather
    // than its reason (a listed file left out for another file of its name).
    std::int32_t whyId = 0;
};

// What an outcome names for a refusal: the path, and the detail after it.
inline std::string RefusalAbout(const ListRefusal& r)
{
    return r.detail.empty() ? r.path : r.path + ": " + r.detail;
}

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
    std::int32_t AutoWrite = 0; // 0 manual, 1 write at start-up, 2 once
    std::int32_t ResetMode = 0;
    std::int32_t VersionComp = 0;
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
    bool NegoItem = true, CheckBox11Visible = true;     // "Negotiation"
    bool NoFlowItem = false, CheckBox12Visible = false; // "NoFlowControl"
    bool CheckBox12Checked = false;
    bool CBLowSpeed = false;
    bool QVPrinterItem = false;
    // The check sheet's other option boxes.
    CheckOptions Check;
    bool VerCheck = false; // debug: the identification shows its version summary

    // The debug controls of the main window (shown with DebugPages), as the
    // engine and the run read them.
    bool CBWriteFile = true; // off: a write skips the transfer itself
    bool SkipDlg = false;
    bool ShowVer = false;

    // The live port record: the one the port set-up page edits and the settings
    // file saves. A run takes a copy of it when it starts.
    TCommFile Comm;
    std::string HistoryFile;
    // The firmware list in write order (kind order, at most kMaxFirmFiles): one
    // entry per file, described when it was listed; the image is not kept.
    std::vector<TFirmFile> FirmFiles;

    // What the list refused while an unattended start filled it: the start
    // ends on the first refusal that left a file out (LostFile, firm_list.h).
    std::vector<ListRefusal> Refused;

    // Set while an unattended start fills the list (an option start's file,
    // an unattended settings file's names): the start stays unattended
    // whatever a settings file loaded on the way says.
    bool UnattendedStart = false;

    // The application's result (the exit code comes from it) and a close asked for
    // while the program starts; what the result is about when the start ended
    // before any write (the file a refusal names), and why when the result's
    // own text would not say it.
    std::int32_t RunResult = 0;
    bool CloseRequested = false;
    std::string RunResultAbout;
    std::optional<OwnText> RunResultWhy;
    // Why, as the text of another result: the list's refusal of a file that was
    // there (a format error) where RunResult says only that a file is missing.
    std::int32_t RunResultWhyId = 0;
    // The outcome's own words for RunResult, where the result's usual text
    // would not be true (a 90 whose printer never answered after its restart).
    std::string RunResultText;
    // Why the engine's port did not open at its last open, in the system's
    // words; empty once it opened. Lines about the port name it.
    std::string PortOpenFailure;

    BoxSettings Boxes() const { return BoxSettings{AutoWrite, Language, UserLevel}; }
};

} // namespace qv
