/*
 * Runs a firmware write from the button click to the final check. DownLoadButtonClick drives it:
 * BeginRun resets the records and copies the list and port settings, CheckBeforeWrite identifies
 * the printer and picks the first file, WriteFiles sends the files in list order, and a version or
 * boot check closes a complete run. Before, Target and After hold the versions found, wanted and
 * found again, and VersionCheckPossible tells whether they can be compared. RequestStop sets
 * StopFlag, which is tested around each file. Once running_ is set, each way out passes through
 * EndRun, which frees the link.
 */
#include "flashtool/core/run_driver.h"

#include <algorithm>
#include <cstdio>

#include "flashtool/core/console_report.h"
#include "flashtool/core/message_table.h"
#include "platform/profile_file.h"

namespace qv {

namespace {

std::string Hex8(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

bool EmptyOrUnknownNoCase(const std::string& s)
{
    return s.empty() || EqualsNoCase(s, "Unknown");
}

// The number behind each bracketed version is its length, which can reveal characters that do not
// show in the box.
std::string VersionBox(const char* title, const TVerCheckFile& v)
{
    return std::string("[") + title + "]\r\n Main Ver: [" + v.MainVersion + "]" + std::to_string(v.MainVersion.size())
        + "\r\n Main ID : " + std::to_string(v.MainID) + "\r\n Boot Ver: [" + v.BootVersion + "]"
        + std::to_string(v.BootVersion.size()) + "\r\n Boot ID : " + std::to_string(v.BootID)
        + "\r\n Vix Info : " + Hex8(v.InterfaceCode);
}

// The versions and interface code the identification found.
void TakeVersions(const TQVIDFile& id, TVerCheckFile& v)
{
    v.MainVersion = id.MainVersion;
    v.MainID = id.MainID;
    v.BootVersion = id.BootVersion;
    v.BootID = id.BootID;
    v.InterfaceCode = id.InterfaceCode;
}

// The printer's boot matches the target's: same ID, and below ID 100 the IDs
// alone decide; a list without a boot file matches any boot.
bool BootMatches(const TVerCheckFile& printer, const TVerCheckFile& target)
{
    // With ID 5 on both sides the version texts are not compared; with ID 120 on both they must be
    // equal apart from case.
    return (printer.BootID == target.BootID
            && (printer.BootID < 100 || EqualsNoCase(printer.BootVersion, target.BootVersion)))
        || (target.BootVersion.empty() && target.BootID == 255);
}

bool MainMatches(const TVerCheckFile& printer, const TVerCheckFile& target)
{
    return printer.MainID == target.MainID && EqualsNoCase(printer.MainVersion, target.MainVersion);
}

// 0 and 255 count as no ID: IdentifyPrinter fails on them, and OtherPrinterAnswered draws no
// conclusion from them.
bool UsablePrinterID(std::uint8_t id)
{
    return id != 0 && id != 255;
}

std::string PrinterLabel(const TQVIDFile& id, std::int32_t language)
{
    char hex[8];
    // An ID of 26 is written as "1Ah".
    std::snprintf(hex, sizeof hex, "%02Xh", id.PrinterID);
    return GetRunText(id.SerialNumber.empty() ? RunText::PrinterIdOnly : RunText::PrinterIdAndSerial, language,
                      {hex, id.SerialNumber});
}

} // namespace

// Tells WriteFiles after which results the printer has to be sent out of write mode. Both ends of
// the range 10300 to 10308 belong to it.
bool NeedsWriteModeExit(std::int32_t r)
{
    switch (r) {
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 19:
    case 54:
    case 55:
    case 56: return true;
    default: return r >= 10300 && r <= 10308;
    }
}

int WriteRun::Show(const std::string& text, BoxKind kind)
{
    return ShowMessageBox(text, kind, state_.Boxes());
}

int WriteRun::ListCount() const
{
    return std::min(kMaxFirmFiles, static_cast<int>(List.size()));
}

// Lists the files with their state, where index is the last one written. With confirm the whole
// list appears: for three files and index 0 the first is marked OK, the second Next-> and the
// third is blank. Without it the list stops at index.
std::string WriteRun::ListText(int index, bool confirm) const
{
    std::string text;
    const int n = ListCount();
    for (int j = 0; j < n; ++j) {
        if (!confirm && j > index)
            break;
        const char* mark = j <= index ? "  OK    \t" : (j == index + 1 ? "  Next->\t" : "        \t");
        text += mark + std::to_string(j + 1) + ") " + List[static_cast<std::size_t>(j)].FileName + "\n";
    }
    return text;
}

// Slot 0 holds the message shown before the run, and slot i + 1 the one that follows file i.
void WriteRun::ShowStartMessage(int slot)
{
    const auto& m = state_.MesDialogs[static_cast<std::size_t>(slot)];
    if (m && m->DialogFlag != 0 && !m->MessageText.empty())
        Show(m->MessageText, BoxKind::Information);
}

// Asks whether to abort, and returns true only when the user agrees. The engine gets the request
// for the file being written, while StopFlag is what WriteFiles tests between its steps. Without a
// run in progress no question is asked.
bool WriteRun::RequestStop()
{
    if (state_.Busy == 0)
        return false;
    if (!IsYesAnswer(Show(GetMessageText(kIdAbortQuestion, state_.Language), BoxKind::Question))) {
        StopFlag = false;
        return false;
    }
    engine_.SetStopRequest(true);
    StopFlag = true;
    return true;
}

std::int32_t WriteRun::IdentifyPrinter(TQVIDFile& id)
{
    engine_.SetCommSettings(Comm);
    const std::int32_t r = engine_.CommTest(true, true);
    id = engine_.PrinterInfo();
    view_.ShowPrinterName(id.ModelName);
    view_.ShowPrinterSerial(id.SerialNumber);
    // The printer ID decides, not the result of CommTest: with a usable ID the run goes on
    // whatever r says. From here down the method always returns a value other than success, so
    // that the caller stops.
    if (UsablePrinterID(id.PrinterID))
        return 0;
    view_.StopClock();
    // The probe may have taken the printer into its boot loader, confirmed or
    // not: leave it there and it stays until switched off.
    if (r != kIdPortNotOpened)
        engine_.SendWriteModeExit();
    // A "passed" identification without a usable printer ID must still end
    // the run as a failure: it counts as no answer from the printer.
    const std::int32_t fail = (r == kIdCommTestOk || r == kIdSuccess || r == 0) ? kIdNoSync : r;
    ShowMessageId(fail, BoxKind::Caution, state_.Boxes());
    return fail;
}

// Starts the version records afresh, with Before from the printer and Target from the list, and
// notes where each kind of file stands. With two main or boot files the last one wins in Target,
// but the counts then make ShapeIsCheckable refuse the comparison.
WriteRun::ListShape WriteRun::RecordVersions(const TQVIDFile& id)
{
    Before.Clear();
    Target.Clear();
    After.Clear();
    Before.PrinterName = id.ModelName;
    TakeVersions(id, Before);
    Before.StartIndex = 0;
    engine_.SetReconnectBudget(32);
    VersionCheckPossible = false;

    ListShape l;
    l.total = ListCount();
    for (int i = 0; i < l.total; ++i) {
        const TFirmFile& e = List[static_cast<std::size_t>(i)];
        if (!e.HasInfo06)
            continue;
        if (e.FileType == 'M' && e.TrueMain) {
            ++l.mains;
            l.mainIdx = i;
            Target.MainVersion = e.VerStr;
            Target.MainID = e.VerID;
            if (id.ModelName.empty())
                Before.PrinterName = e.PtrName;
        } else if (e.FileType == 'B') {
            ++l.boots;
            l.bootIdx = i;
            Target.BootVersion = e.VerStr;
            Target.BootID = e.VerID;
        } else if (e.FileType == 'R') {
            ++l.rewts;
            l.rewtIdx = i;
        }
        // One file with version information is enough here; CheckBeforeWrite then narrows the flag
        // with ShapeIsCheckable.
        VersionCheckPossible = true;
    }
    FileNumber = 0;
    FilesInRun = l.total;
    return l;
}

// Skipping works by position, so the order has to be rewrite file, boot, main, or boot, main, or
// main alone, starting at index 0. Further files may follow the main file. The printer's own main
// version must be known too, or there is nothing to compare with.
bool WriteRun::ShapeIsCheckable(const ListShape& l) const
{
    const bool counts = l.mains <= 1 && l.boots <= 1 && l.rewts <= 1;
    const bool shape = (l.rewtIdx == 0 && l.bootIdx == 1 && l.mainIdx == 2 && l.total >= 3)
        || (l.rewtIdx < 0 && l.bootIdx == 0 && l.mainIdx == 1 && l.total >= 2)
        || (l.rewtIdx < 0 && l.bootIdx < 0 && l.mainIdx == 0 && l.total >= 1);
    const bool known = !Before.MainVersion.empty() && Before.MainVersion != "Unknown";
    return counts && shape && known && l.mains == 1;
}

std::string WriteRun::SkipList(bool bootSame, bool mainSame) const
{
    std::string text;
    for (int i = 0; i < ListCount(); ++i) {
        const TFirmFile& e = List[static_cast<std::size_t>(i)];
        // The rewrite file has no version of its own to compare, so it is skipped together with
        // the boot file.
        if (e.FileType == 'R' && bootSame)
            text += GetRunText(RunText::SkipRewrite, state_.Language, {e.FileName});
        else if (e.FileType == 'B' && bootSame)
            text += GetRunText(RunText::SkipBoot, state_.Language, {e.FileName});
        else if (e.FileType == 'M' && e.TrueMain && mainSame)
            text += GetRunText(RunText::SkipMain, state_.Language, {e.FileName});
    }
    return text;
}

// Sets the first file to write and returns true when none is left. For a list of rewrite file,
// boot and main, another boot gives start 0 and 3 files, the same boot with another main gives
// start 2 and 1 file, and a full match gives start 3 and 0 files.
bool WriteRun::ChooseStartIndex(const ListShape& l)
{
    Before.StartIndex = 0;
    FileNumber = 0;
    FilesInRun = l.total;
    if (!VersionCheckPossible)
        return false;
    if (view_.ShowVer())
        CurrentHost().PlainBox(VersionBox("Before", Before), "Romburn");
    if (Before.PrinterName.empty())
        Before.PrinterName = GetRunText(RunText::ThisPrinter, state_.Language);
    // Any value but 0 asks for all files to be written, so the choice of a later start is passed
    // over.
    if (state_.VersionComp != 0)
        return false;

    const bool bootSame = BootMatches(Before, Target);
    const bool mainSame = MainMatches(Before, Target);
    if (!bootSame)
        Before.StartIndex = 0;
    else if (mainSame)
        Before.StartIndex = l.mainIdx + 1;
    else
        Before.StartIndex = l.mainIdx;
    FilesInRun = l.total - Before.StartIndex;
    if (view_.SkipDlg()) {
        const std::string text = GetRunText(RunText::SkipQuestion, state_.Language,
                                            {SkipList(bootSame, mainSame), std::to_string(Before.StartIndex)});
        // Only a No brings back the full list; any other answer keeps the skip.
        if (Show(text, BoxKind::Question) == kAnswerNo) {
            Before.StartIndex = 0;
            FilesInRun = l.total;
        }
    }
    return Before.StartIndex == l.total;
}

// Ends a run before the first file. The printer is taken out of write mode, and the returned code
// makes CheckBeforeWrite stop.
std::int32_t WriteRun::DeclineWrite()
{
    engine_.LeaveWriteMode();
    state_.RunResult = kIdUserStop;
    return kIdUserStop;
}

std::int32_t WriteRun::ConfirmSlowNetworkBoard(const TQVIDFile& id)
{
    if (!engine_.PortIsNetwork() || !EqualsNoCase(engine_.NetProductName(), "Orvex GQ-L40"))
        return 0;
    // The upper 16 bits hold the version as a decimal number: 115 is shown as 1.15 and leads to
    // the question, while 120 and above pass. When the major or minor part is zero, the text
    // without a version is used.
    const std::uint32_t v = id.InterfaceCode / 65536;
    if (v >= 120)
        return 0;
    const std::uint32_t major = v / 100, minor = v - 100 * major;
    std::string text;
    if (major > 0 && minor > 0) {
        char ver[32];
        std::snprintf(ver, sizeof ver, "%u.%02u", major, minor);
        text = GetRunText(RunText::SlowBoardVersion, state_.Language, {ver});
    } else {
        text = GetRunText(RunText::SlowBoard, state_.Language);
    }
    if (!IsYesAnswer(Show(text, BoxKind::Question)))
        return DeclineWrite();
    // A board accepted in spite of its version gets twice the reconnect budget that RecordVersions
    // set.
    engine_.SetReconnectBudget(64);
    return 0;
}

void WriteRun::SetBoardWaits()
{
    // The wait is set to 0 first, so that a value from an earlier run does not carry over. This
    // must come after RecordVersions, which would put the budget back to 32.
    engine_.SetExtendedWait(0);
    if (EqualsNoCase(engine_.ZelpRevision(), "RevI")) {
        engine_.SetExtendedWait(5);
        engine_.SetReconnectBudget(64);
    }
}

std::int32_t WriteRun::CheckUsbDriver(const TQVIDFile& id)
{
    if (!engine_.PortIsUsb())
        return 0;
    // The middle 16 bits are the driver version in hexadecimal digits and the top byte is onBoard.
    // A code of 01012000h gives onBoard 1 and driver 0120h, below 0150h, so the run is declined
    // with "1.20" in the text. An onBoard of 0 passes with any driver version.
    const std::uint32_t driver = (id.InterfaceCode >> 8) & 0xFFFF;
    const std::uint32_t onBoard = id.InterfaceCode >> 24;
    if (driver >= 0x0150 || onBoard == 0)
        return 0;
    char ver[32];
    std::snprintf(ver, sizeof ver, "%X.%02X", (id.InterfaceCode >> 16) & 0xFF, (id.InterfaceCode >> 8) & 0xFF);
    Show(GetRunText(RunText::OldUsbDriver, state_.Language, {ver}), BoxKind::Error);
    return DeclineWrite();
}

// Decides which messages after a file will show, unless the check box leaves that to the stored
// flags. Without a version check they are switched on. With one they are switched off, as
// FinalVersionCheck reports the outcome, except when the boot ID check is enabled. The loop ends
// at the first empty slot, and the change is made in the shared state, not in a copy.
void WriteRun::SetAfterFileMessageMode()
{
    if (view_.MessageCheckBox())
        return;
    for (int i = 1; i <= kMaxFirmFiles; ++i) {
        auto& slot = state_.MesDialogs[static_cast<std::size_t>(i)];
        if (!slot)
            break;
        if (!VersionCheckPossible)
            slot->DialogFlag = 1;
        else if (state_.BootIDCheck.Enabled == 0)
            slot->DialogFlag = 0;
    }
}

// Goes from identification to the last question before writing; any value but 0 ends the run. The
// order matters: the later steps need the identified printer, and ChooseStartIndex needs the
// versions and the flag that the two steps before it settle.
std::int32_t WriteRun::CheckBeforeWrite()
{
    TQVIDFile id;
    if (const std::int32_t fail = IdentifyPrinter(id))
        return fail;
    // Kept so that OtherPrinterAnswered can tell after the restart whether the same printer
    // replied.
    Written = id;
    const ListShape shape = RecordVersions(id);
    if (VersionCheckPossible)
        VersionCheckPossible = ShapeIsCheckable(shape);
    if (ChooseStartIndex(shape)) {
        // StartIndex now equals the number of files, so unless a resume check changes the start,
        // WriteFiles has nothing to send and the final check follows directly.
        engine_.LeaveWriteMode(); // the printer holds every file
        return 0;
    }
    if (const std::int32_t declined = ConfirmSlowNetworkBoard(id))
        return declined;
    SetBoardWaits();
    if (const std::int32_t refused = CheckUsbDriver(id))
        return refused;
    SetAfterFileMessageMode();
    return 0;
}

// Reports a failure at once but stays silent after a good file that has a successor, because
// ConfirmNextFile speaks then. After the last file the standard text appears if there is no slot,
// or if its flag is set and its text is empty. A slot with its own text is left to
// ConfirmNextFile.
void WriteRun::ShowFileResult(int index, std::int32_t result)
{
    view_.StopClock();
    const std::string list = ListText(index, false);
    const bool hasNext = index + 1 < ListCount();
    if (result >= 10 && result <= 19) {
        ShowMessageId(result, BoxKind::Caution, state_.Boxes());
        return;
    }
    if (result != kIdSuccess) {
        ShowMessageId(result, BoxKind::Error, state_.Boxes());
        return;
    }
    if (hasNext)
        return;
    const int slotIndex = index + 1;
    const std::optional<TMesDialog>* slot =
        slotIndex < kMessageSlots ? &state_.MesDialogs[static_cast<std::size_t>(slotIndex)] : nullptr;
    const std::string text = GetMessageText(kIdSuccess, state_.Language) + "\n\n" + list;
    if (!slot || !slot->has_value()) {
        Show(text, BoxKind::Information);
    } else if ((*slot)->DialogFlag != 0 && (*slot)->MessageText.empty()) {
        // In this case BootTypeCheck shows its own closing message, and a box here would be a
        // second one.
        if (!(engine_.BootTypeEW() && !VersionCheckPossible))
            Show(text, BoxKind::Information);
    }
}

// Returns false only when the user answers No to the question about the next file. A slot with its
// own text shows that text in place of the question, and a cleared flag lets the run go on without
// a box. After the last file there is nothing to ask.
bool WriteRun::ConfirmNextFile(int index)
{
    const std::string list = ListText(index, true);
    const int slotIndex = index + 1;
    const std::optional<TMesDialog> slot =
        slotIndex < kMessageSlots ? state_.MesDialogs[static_cast<std::size_t>(slotIndex)] : std::nullopt;
    if (slot && slot->DialogFlag != 0 && !slot->MessageText.empty()) {
        Show(slot->MessageText, BoxKind::Information);
        return true;
    }
    if (!slot || (slot->DialogFlag != 0 && slot->MessageText.empty())) {
        if (slotIndex < ListCount()) {
            const int a = Show(GetMessageText(kIdNextFileQuestion, state_.Language) + "\n" + list, BoxKind::Question);
            if (a == kAnswerNo)
                return false;
        }
        return true;
    }
    return true;
}

// Builds the text but also changes After and Target: unknown boot versions are emptied and an
// unknown main version becomes "Unknown". It must therefore run after the versions have been
// compared, since an emptied target boot version can turn a mismatch into a match.
std::string WriteRun::VersionMismatchText()
{
    std::string afterBootText, targetBootText;
    bool afterBootKnown = true, afterMainKnown = true;
    if (EmptyOrUnknownNoCase(After.BootVersion)) {
        After.BootVersion.clear();
        if (After.BootID == 255) {
            afterBootText = "Unknown";
            afterBootKnown = false;
        } else {
            afterBootText = "ID " + std::to_string(After.BootID);
        }
    }
    if (EmptyOrUnknownNoCase(Target.BootVersion)) {
        Target.BootVersion.clear();
        // When the list names no boot version, the expected boot is the one found before the run.
        targetBootText = Before.BootID == 255 ? std::string("Unknown") : "ID " + std::to_string(Before.BootID);
    }
    if (EmptyOrUnknownNoCase(After.MainVersion)) {
        After.MainVersion = "Unknown";
        afterMainKnown = false;
    }
    // With neither version readable the text says that they could not be checked, not that they
    // differ.
    if (!afterMainKnown && !afterBootKnown)
        return GetRunText(RunText::VersionUnchecked, state_.Language);
    return GetRunText(RunText::VersionMismatch, state_.Language,
                      {Before.PrinterName, Target.MainVersion, Target.BootVersion + targetBootText, After.MainVersion,
                       After.BootVersion + afterBootText});
}

// Returns true only on evidence of another printer: a different ID, or the same ID with two
// different serial numbers. A missing serial number or an unusable ID proves nothing and gives
// false.
bool WriteRun::OtherPrinterAnswered(const TQVIDFile& answered)
{
    if (!UsablePrinterID(Written.PrinterID) || !UsablePrinterID(answered.PrinterID))
        return false;
    const bool bothSerials = !Written.SerialNumber.empty() && !answered.SerialNumber.empty();
    if (answered.PrinterID == Written.PrinterID && (!bothSerials || answered.SerialNumber == Written.SerialNumber))
        return false;
    // Its versions, matching or not, say nothing about the printer written.
    state_.RunResultText = GetRunText(RunText::OtherPrinterAfterRestart, state_.Language,
                                      {PrinterLabel(answered, state_.Language), PrinterLabel(Written, state_.Language)});
    Show(state_.RunResultText, BoxKind::Caution);
    return true;
}

std::int32_t WriteRun::FinalVersionCheck(std::int32_t result)
{
    const TQVIDFile id = engine_.PrinterInfo();
    view_.ShowPrinterName(id.ModelName);
    view_.ShowPrinterSerial(id.SerialNumber);
    TakeVersions(id, After);

    // Compared before the next line runs, because VersionMismatchText alters the records.
    const bool matched = BootMatches(After, Target) && MainMatches(After, Target);
    const std::string mismatch = VersionMismatchText(); // also settles the unknown versions shown below
    if (view_.ShowVer())
        CurrentHost().PlainBox(VersionBox("After", After), "Romburn");
    if (OtherPrinterAnswered(id)) {
        result = kIdVersionMismatch;
    } else if (matched) {
        Show(GetRunText(RunText::RewriteDoneVersion, state_.Language, {After.MainVersion}), BoxKind::Information);
    } else {
        // The result becomes a mismatch in the missing answer case too; only the stored result
        // text differs.
        result = kIdVersionMismatch;
        // An identification after the restart that found no printer reports
        // no versions: "they do not match" would not be true.
        if (!UsablePrinterID(id.PrinterID))
            state_.RunResultText = GetRunText(RunText::NoAnswerAfterRestart, state_.Language);
        Show(mismatch, BoxKind::Caution);
    }

    if (view_.ShowVer())
        CurrentHost().PlainBox("After " + Hex8(After.InterfaceCode) + " == Before " + Hex8(Before.InterfaceCode),
                               "Romburn");
    // A changed interface code adds advice to the user but does not change the result.
    if (After.InterfaceCode != Before.InterfaceCode)
        Show(GetRunText(RunText::PowerCycle, state_.Language), BoxKind::Caution);
    return result;
}

// Closing check for a run without comparable versions. Here the target's main version is held
// against the boot version the printer reports. A difference only leaves the version out of the
// message; the result changes only when another printer answered.
std::int32_t WriteRun::BootTypeCheck(std::int32_t result)
{
    const TQVIDFile id = engine_.PrinterInfo();
    view_.ShowPrinterName(id.ModelName);
    view_.ShowPrinterSerial(id.SerialNumber);
    After.BootVersion = id.BootVersion;
    if (OtherPrinterAnswered(id))
        return kIdVersionMismatch;
    // The test for an empty version matters because two empty texts would compare as equal.
    if (EqualsNoCase(Target.MainVersion, After.BootVersion) && !After.BootVersion.empty())
        Show(GetRunText(RunText::RewriteDoneVersion, state_.Language, {After.BootVersion}), BoxKind::Information);
    else
        Show(GetRunText(RunText::RewriteDone, state_.Language), BoxKind::Information);
    return result;
}

void WriteRun::EndRun()
{
    engine_.SetTimer5s(false);
    engine_.SetProgressTarget(0);
    engine_.ReleaseLink();
    running_ = false;
}

void WriteRun::BeginRun()
{
    engine_.ClearBootTypeEW();
    engine_.SetProgressTarget(0);
    view_.BeginWriteState();
    // The handlers hold this object's address, so it must live as long as the engine can call
    // them.
    engine_.BindEvents([this](int p, int phase) { view_.ShowProgress(p, phase); },
                       [this](int s, bool visible, int state) { view_.ShowTimeout(s, visible, state); },
                       [this](int flag) { view_.WriteHistoryRecord(flag); });
    StopFlag = false;
    engine_.SetStopRequest(false);
    // Records of an earlier run must not leak into this one.
    state_.RunResultText.clear();
    Before.Clear();
    Target.Clear();
    After.Clear();
    Written = TQVIDFile{};
    FileNumber = 0;
    FilesInRun = 1;
    engine_.SetTimer5s(false);

    // The start message belongs to attended runs alone, since an automatic one has nobody to close
    // it.
    if (state_.AutoWrite == 0)
        ShowStartMessage(0);

    view_.Pump();
    // The run works on its own copies: the pages may change the state while the run pumps.
    const std::vector<TFirmFile>& list = state_.FirmFiles;
    // Copied after the message and the pump, so changes made up to then are still taken in. Files
    // beyond kMaxFirmFiles are left out.
    List.assign(list.begin(), list.begin() + std::min<std::size_t>(list.size(), kMaxFirmFiles));
    Comm = state_.Comm;
    engine_.SetCommSettings(Comm);
}

std::int32_t WriteRun::LinkNotFree(const std::string& why)
{
    // As a port that does not open, with why: a person must not look for a cable fault.
    state_.PortOpenFailure = why;
    // An automatic run shows the standard message without the reason, which remains available in
    // PortOpenFailure.
    if (state_.AutoWrite != 0)
        ShowMessageId(kIdPortNotOpened, BoxKind::Caution, state_.Boxes());
    else
        Show(GetMessageText(kIdPortNotOpened, state_.Language) + "\n\n" + PortText(Comm, why), BoxKind::Caution);
    return kIdPortNotOpened;
}

// Common way out before the first file. The labels are left alone when the list is empty, as there
// is no file 0 to show.
std::int32_t WriteRun::EndBeforeFiles(std::int32_t id, bool showLabels)
{
    if (showLabels)
        view_.ShowFileLabels(List, 0);
    view_.WriteHistoryRecord(0);
    view_.EndWriteState();
    EndRun();
    return id;
}

// Returns the index to start from, or -1 with the reason in failure. The positions must rise from
// rewrite to boot to main file and lie within the list, and the boot ID must fit one byte;
// otherwise the run starts at file 0 without asking the printer.
int WriteRun::ResumeStart(std::int32_t& failure)
{
    const TBootIDCheck& b = state_.BootIDCheck;
    const int count = ListCount();
    if (!(b.RewtFile >= 0 && b.RewtFile < b.BootFile && b.BootFile < b.MainFile && count > b.MainFile && b.BootID >= 0
          && b.BootID <= 255))
        return 0;
    const std::int32_t r = engine_.ResumeCheck(List[static_cast<std::size_t>(b.BootFile)].HeaderID,
                                               static_cast<std::uint8_t>(b.BootID), b.BootVerStr);
    if (r == kIdResumeMainFile) {
        view_.ShowFileLabels(List, b.MainFile);
        return b.MainFile;
    } else if (r != kIdResumeFirstFile) {
        failure = r;
        return -1;
    }
    return 0;
}

// Returns true only when no file failed, no stop came and the user did not decline the next file;
// only then does the caller run the closing check. A start equal to the count also gives true,
// with result left as it was.
bool WriteRun::WriteFiles(int start, std::int32_t& result)
{
    const bool attended = state_.AutoWrite == 0;
    const int count = ListCount();
    for (int i = start; i < count; ++i) {
        view_.StartClock();
        ++FileNumber;
        view_.ShowFileLabels(List, i);
        view_.Pump();
        // The pump just before can have brought a stop, so it is tested before the file is sent.
        if (StopFlag) {
            result = kIdUserStop;
            view_.WriteHistoryRecord(0);
            return false;
        }
        engine_.SetCommSettings(Comm);
        const bool isLast = i == kMaxFirmFiles - 1 || i + 1 >= count;
        const std::int32_t r = engine_.WriteFirmware(List[static_cast<std::size_t>(i)], isLast);
        view_.Pump();
        // A stop replaces a good result, so a run halted after a good file ends as stopped, not as
        // a success.
        if (StopFlag && (r == kIdSuccess || r == kIdUserStop)) {
            result = kIdUserStop;
            return false;
        }
        // A stop that arrives right after a failed file keeps that file's error,
        // and the printer is still taken out of write mode.
        result = r;
        if (NeedsWriteModeExit(r))
            engine_.SendWriteModeExit();
        if (StopFlag)
            return false;
        if (attended)
            ShowFileResult(i, r);
        if (r != kIdSuccess)
            return false;
        // After a No, result keeps the success of the file just written, but the closing check is
        // left out.
        if (attended && !ConfirmNextFile(i))
            return false;
        view_.ResetProgress();
    }
    return true;
}

std::int32_t WriteRun::DownLoadButtonClick()
{
    // The run serves the window while it works, so the button can be pressed again before it has
    // ended.
    if (running_)
        return kIdUserStop; // a run never starts inside another
    running_ = true;
    BeginRun();
    if (List.empty()) {
        ShowMessageId(kIdFileNotFound, BoxKind::Caution, state_.Boxes());
        return EndBeforeFiles(kIdFileNotFound, false);
    }

    // From the first open to the last check the printer is this run's, also
    // while it restarts with its port closed.
    if (const std::string why = engine_.HoldLink(Comm); !why.empty())
        return EndBeforeFiles(LinkNotFree(why), true);
    engine_.SetProgressTarget(1);
    if (const std::int32_t check = CheckBeforeWrite())
        return EndBeforeFiles(check, true);
    engine_.SetProgressTarget(0);

    int start = Before.StartIndex;
    if (state_.BootIDCheck.Enabled == 1) {
        std::int32_t failure = 0;
        // The resume check has the last word on the start and replaces the index that the version
        // comparison chose.
        start = ResumeStart(failure);
        if (start < 0) {
            view_.ShowFileLabels(List, 0);
            view_.WriteHistoryRecord(0);
            // The write state ends before the box opens, while EndRun comes after it, so the link
            // stays held until the user has closed the message.
            view_.EndWriteState();
            if (state_.AutoWrite == 0)
                ShowFileResult(0, failure);
            EndRun();
            return failure;
        }
    }

    std::int32_t result = 0;
    if (WriteFiles(start, result)) {
        view_.StopClock();
        // At most one closing check runs, and the version check goes first. A run that is neither
        // comparable nor of the boot type keeps the result of its last file.
        if (VersionCheckPossible)
            result = FinalVersionCheck(result);
        else if (engine_.BootTypeEW())
            result = BootTypeCheck(result);
    }

    view_.ShowFileLabels(List, 0);
    view_.EndWriteState();
    EndRun();
    return result;
}

} // namespace qv
