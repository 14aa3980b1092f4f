#include "run_driver.h"

#include <algorithm>
#include <cstdio>

#include "message_table.h"
#include "profile_file.h"

namespace qv {

namespace {

std::string Hex8(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

bool EmptyOrUnknownNoCase(const std::string& s) { return s.empty() || EqualsNoCase(s, "Unknown"); }

std::string VersionBox(const char* title, const TVerCheckFile& v)
{
    return std::string("[") + title + "]\r\n Main Ver: [" + v.MainVersion + "]" + std::to_string(v.MainVersion.size()) +
           "\r\n Main ID : " + std::to_string(v.MainID) + "\r\n Boot Ver: [" + v.BootVersion + "]" +
           std::to_string(v.BootVersion.size()) + "\r\n Boot ID : " + std::to_string(v.BootID) +
           "\r\n Vix Info : " + Hex8(v.InterfaceCode);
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

} // namespace

bool NeedsWriteModeExit(std::int32_t r)
{
    switch (r) {
    case 12: case 13: case 14: case 15: case 16: case 19: case 54: case 55: case 56:
        return true;
    default:
        return r >= 10300 && r <= 10308;
    }
}

int WriteRun::Show(const std::string& text, BoxKind kind) { return ShowMessageBox(text, kind, state_.Boxes()); }

int WriteRun::ListCount() const { return std::min(kMaxFirmFiles, static_cast<int>(List.size())); }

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

void WriteRun::ShowStartMessage(int slot)
{
    const auto& m = state_.MesDialogs[static_cast<std::size_t>(slot)];
    if (m && m->DialogFlag != 0 && !m->MessageText.empty())
        Show(m->MessageText, BoxKind::Information);
}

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

std::int32_t WriteRun::CheckBeforeWrite()
{
    engine_.SetCommSettings(Comm);
    const std::int32_t r = engine_.CommTest(true, true);
    const TQVIDFile id = engine_.PrinterInfo();
    view_.ShowPrinterName(id.ModelName);
    view_.ShowPrinterSerial(id.SerialNumber);

    if (id.PrinterID == 255 || id.PrinterID == 0) {
        view_.StopClock();
        // A "passed" identification without a usable printer ID must still end
        // the run as a failure: it counts as no answer from the printer.
        const std::int32_t fail = (r == kIdCommTestOk || r == kIdSuccess || r == 0) ? kIdNoSync : r;
        ShowMessageId(fail, BoxKind::Caution, state_.Boxes());
        return fail;
    }

    Before.Clear();
    Target.Clear();
    After.Clear();
    Before.PrinterName = id.ModelName;
    TakeVersions(id, Before);
    Before.StartIndex = 0;
    engine_.SetReconnectBudget(32);
    VersionCheckPossible = false;

    const int total = ListCount();
    int mains = 0, boots = 0, rewts = 0, mainIdx = -1, bootIdx = -1, rewtIdx = -1;
    for (int i = 0; i < total; ++i) {
        const RunFileEntry& e = List[static_cast<std::size_t>(i)];
        if (!e.HasInfo06)
            continue;
        if (e.FileType == 'M' && e.TrueMain) {
            ++mains;
            mainIdx = i;
            Target.MainVersion = e.VerStr;
            Target.MainID = e.VerID;
            if (id.ModelName.empty())
                Before.PrinterName = e.PtrName;
        } else if (e.FileType == 'B') {
            ++boots;
            bootIdx = i;
            Target.BootVersion = e.VerStr;
            Target.BootID = e.VerID;
        } else if (e.FileType == 'R') {
            ++rewts;
            rewtIdx = i;
        }
        VersionCheckPossible = true;
    }
    FileNumber = 0;
    FilesInRun = total;

    if (VersionCheckPossible) {
        const bool counts = mains <= 1 && boots <= 1 && rewts <= 1;
        const bool shape = (rewtIdx == 0 && bootIdx == 1 && mainIdx == 2 && total >= 3) ||
                           (rewtIdx < 0 && bootIdx == 0 && mainIdx == 1 && total >= 2) ||
                           (rewtIdx < 0 && bootIdx < 0 && mainIdx == 0 && total >= 1);
        const bool known = !Before.MainVersion.empty() && Before.MainVersion != "Unknown";
        VersionCheckPossible = counts && shape && known && mains == 1;
    }

    bool bootSame = false, mainSame = false;
    std::string skipList;
    if (VersionCheckPossible) {
        if (view_.ShowVer())
            CurrentHost().PlainBox(VersionBox("Before", Before), "Romburn");
        if (Before.PrinterName.empty())
            Before.PrinterName = Japanese() ? "このプリンタ" : "this printer";
        bootSame = (Before.BootID == Target.BootID &&
                    (Before.BootID < 100 || EqualsNoCase(Before.BootVersion, Target.BootVersion))) ||
                   (Target.BootVersion.empty() && Target.BootID == 255);
        mainSame = Before.MainID == Target.MainID && EqualsNoCase(Before.MainVersion, Target.MainVersion);
        Before.StartIndex = 0;
        for (int i = 0; i < total; ++i) {
            const RunFileEntry& e = List[static_cast<std::size_t>(i)];
            if (e.FileType == 'R' && bootSame)
                skipList += "\r\n\xEF\xBD\xA5" + e.FileName + "\t(Boot rewrite program file)";
            else if (e.FileType == 'B' && bootSame)
                skipList += "\r\n\xEF\xBD\xA5" + e.FileName + "\t(Boot program file)";
            else if (e.FileType == 'M' && e.TrueMain) {
                if (mainSame)
                    skipList += "\r\n\xEF\xBD\xA5" + e.FileName + "\t(Main program file)";
                Before.StartIndex = i;
            }
        }
    }

    if (state_.VersionComp == 0 && VersionCheckPossible) {
        if (!bootSame)
            Before.StartIndex = 0;
        else if (mainSame)
            Before.StartIndex = mainIdx + 1;
        else
            Before.StartIndex = mainIdx;
        if (view_.SkipDlg()) {
            const int a = Show("Do you skip the rewriting of the following files?\r\n\r\n" + skipList +
                                   "\r\n\r\n\r\nStart File No : " + std::to_string(Before.StartIndex),
                               BoxKind::Question);
            if (a == kAnswerNo) {
                Before.StartIndex = 0;
                FilesInRun = total;
            } else {
                FilesInRun = total - Before.StartIndex;
            }
        } else {
            FilesInRun = total - Before.StartIndex;
        }
        FileNumber = 0;
        if (Before.StartIndex == total) {
            engine_.LeaveWriteMode();
            return 0;
        }
    } else {
        Before.StartIndex = 0;
        FileNumber = 0;
        FilesInRun = total;
    }

    if (engine_.PortIsNetwork() && EqualsNoCase(engine_.NetProductName(), "Orvex GQ-L40")) {
        const std::uint32_t v = id.InterfaceCode / 65536;
        if (v < 120) {
            const std::uint32_t major = v / 100, minor = v - 100 * major;
            std::string text;
            if (major > 0 && minor > 0) {
                char ver[32];
                std::snprintf(ver, sizeof ver, "%u.%02u", major, minor);
                text = Japanese() ? std::string("GQ-L40のファームウェアが Ver") + ver +
                                        " です。\r\nVer1.20 以上でないとプリンタの書き換えに約30分～約90分かかります。\r\n\r\n"
                                        "プリンタの書き換えを実行しますか？"
                                  : std::string("GQ-L40 is Ver") + ver +
                                        ".\r\nIf GQ-L40 is earlier than Ver1.20,\r\nrewriting will take from 30 to 90 "
                                        "minutes.\r\n\r\nDo you want to execute?";
            } else {
                text = Japanese() ? "GQ-L40のファームウェアがVer1.20 以上でないと\r\nプリンタの書き換えに約30分～約90分かかります。"
                                    "\r\n\r\nプリンタの書き換えを実行しますか？"
                                  : "If GQ-L40 is earlier than Ver1.20,\r\nrewriting will take from 30 to 90 minutes.\r\n\r\n"
                                    "Do you want to execute?";
            }
            if (IsYesAnswer(Show(text, BoxKind::Question))) {
                engine_.SetReconnectBudget(64);
            } else {
                engine_.LeaveWriteMode();
                state_.RunResult = kIdUserStop;
                return kIdUserStop;
            }
        }
    }

    engine_.SetExtendedWait(0);
    if (EqualsNoCase(engine_.ZelpRevision(), "RevI")) {
        engine_.SetExtendedWait(5);
        engine_.SetReconnectBudget(64);
    }

    if (engine_.PortIsUsb()) {
        const std::uint32_t driver = (id.InterfaceCode >> 8) & 0xFFFF;
        const std::uint32_t onBoard = id.InterfaceCode >> 24;
        if (driver < 0x0150 && onBoard != 0) {
            char ver[32];
            std::snprintf(ver, sizeof ver, "%X.%02X", (id.InterfaceCode >> 16) & 0xFF, (id.InterfaceCode >> 8) & 0xFF);
            Show(Japanese() ? std::string("QVUSBデバイスドライバが Ver") + ver +
                                  " です。\r\nVer1.50 以上でないと、このプリンタの書き換えができません。"
                            : std::string("QVUSB device driver is Ver") + ver +
                                  ".\r\nIf QVUSB device driver is before Ver1.50, rewriting is not possible.",
                 BoxKind::Error);
            engine_.LeaveWriteMode();
            state_.RunResult = kIdUserStop;
            return kIdUserStop;
        }
    }

    if (!view_.MessageCheckBox()) {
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
    return 0;
}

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
        if (!(engine_.BootTypeEW() && !VersionCheckPossible))
            Show(text, BoxKind::Information);
    }
}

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

std::int32_t WriteRun::FinalVersionCheck(std::int32_t result)
{
    const TQVIDFile id = engine_.PrinterInfo();
    view_.ShowPrinterName(id.ModelName);
    view_.ShowPrinterSerial(id.SerialNumber);
    TakeVersions(id, After);

    const bool bootOK = (After.BootID == Target.BootID &&
                         (After.BootID < 100 || EqualsNoCase(After.BootVersion, Target.BootVersion))) ||
                        (Target.BootVersion.empty() && Target.BootID == 255);
    const bool mainOK = After.MainID == Target.MainID && EqualsNoCase(After.MainVersion, Target.MainVersion);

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
        targetBootText = Before.BootID == 255 ? std::string("Unknown") : "ID " + std::to_string(Before.BootID);
    }
    if (EmptyOrUnknownNoCase(After.MainVersion)) {
        After.MainVersion = "Unknown";
        afterMainKnown = false;
    }

    if (view_.ShowVer())
        CurrentHost().PlainBox(VersionBox("After", After), "Romburn");

    if (bootOK && mainOK) {
        Show((Japanese() ? "ファームウェアの書き換えが終了しました。\r\n\r\nFirmware Version "
                         : "Rewriting was successful.\r\n\r\nFirmware Version ") + After.MainVersion,
             BoxKind::Information);
    } else {
        result = kIdVersionMismatch;
        std::string text;
        if (afterMainKnown || afterBootKnown) {
            if (Japanese())
                text = Before.PrinterName + " のファームウェアを次のバージョンへ書き換えようとしました\r\n\r\n" +
                       "    Firmware Version " + Target.MainVersion + "\r\n" + "    (Boot Version " +
                       Target.BootVersion + targetBootText + ")\r\n" +
                       "\r\nが、現在以下のバージョンになっています。正常に書き換えられていない可能性があります。\r\n\r\n" +
                       "    Firmware Version " + After.MainVersion + "\r\n" + "    (Boot Version " +
                       After.BootVersion + afterBootText + ")";
            else
                text = "Attempted rewrite to the following version of " + Before.PrinterName + ".\r\n\r\n" +
                       "    Firmware Version " + Target.MainVersion + "\r\n" + "    (Boot Version " +
                       Target.BootVersion + targetBootText + ")\r\n" +
                       "\r\nHowever, this printer's firmware version is as shown below. Rewriting was not "
                       "successful.\r\n\r\n" +
                       "    Firmware Version " + After.MainVersion + "\r\n" + "    (Boot Version " +
                       After.BootVersion + afterBootText + ")";
        } else {
            text = Japanese() ? "ファームウェアの書き換えに成功しましたが、バージョンのチェックに失敗しました。\r\n"
                                "手動でセルフテストを実行しファームウェアバージョンを確かめてください。"
                              : "Rewriting is finished. Please confirm the firmware version of this printer.";
        }
        Show(text, BoxKind::Caution);
    }

    if (view_.ShowVer())
        CurrentHost().PlainBox("After " + Hex8(After.InterfaceCode) + " == Before " + Hex8(Before.InterfaceCode),
                               "Romburn");
    if (After.InterfaceCode != Before.InterfaceCode)
        Show(Japanese() ? "プリンタの電源を一度切ってください。\r\n10秒待ってから電源を入れてください。"
                        : "Please turn off this printer.\r\nPlease wait 10 seconds and turn on this printer.",
             BoxKind::Caution);
    return result;
}

void WriteRun::BootTypeCheck()
{
    const TQVIDFile id = engine_.PrinterInfo();
    view_.ShowPrinterName(id.ModelName);
    view_.ShowPrinterSerial(id.SerialNumber);
    After.BootVersion = id.BootVersion;
    if (EqualsNoCase(Target.MainVersion, After.BootVersion) && !After.BootVersion.empty())
        Show((Japanese() ? "ファームウェアの書き換えが終了しました。\r\n\r\nFirmware Version "
                         : "Rewriting was successful.\r\n\r\nFirmware Version ") + After.BootVersion,
             BoxKind::Information);
    else
        Show(Japanese() ? "ファームウェアの書き換えが終了しました。" : "Rewriting was successful.", BoxKind::Information);
}

void WriteRun::EndRun()
{
    engine_.SetTimer5s(false);
    engine_.SetProgressTarget(0);
    running_ = false;
}

std::int32_t WriteRun::DownLoadButtonClick(const std::vector<RunFileEntry>& list, const TCommFile& comm)
{
    if (running_)
        return kIdUserStop; // a run never starts inside another
    running_ = true;
    const bool attended = state_.AutoWrite == 0;

    engine_.ClearBootTypeEW();
    std::int32_t result = 0;
    engine_.SetProgressTarget(0);
    view_.BeginWriteState();
    engine_.BindEvents([this](int p, int phase) { view_.ShowProgress(p, phase); },
                       [this](int s, bool visible, int state) { view_.ShowTimeout(s, visible, state); },
                       [this](int flag) { view_.WriteHistoryRecord(flag); });
    StopFlag = false;
    engine_.SetStopRequest(false);
    // Records of an earlier run must not leak into this one.
    Before.Clear();
    Target.Clear();
    After.Clear();
    FileNumber = 0;
    FilesInRun = 1;
    engine_.SetTimer5s(false);

    if (attended)
        ShowStartMessage(0);

    view_.Pump();
    // The run works on its own copy: the list page may change while the run pumps.
    List.assign(list.begin(), list.begin() + std::min<std::size_t>(list.size(), kMaxFirmFiles));
    Comm = comm;
    engine_.SetCommSettings(Comm);

    if (List.empty()) {
        ShowMessageId(kIdFileNotFound, BoxKind::Caution, state_.Boxes());
        view_.WriteHistoryRecord(0);
        view_.EndWriteState();
        EndRun();
        return kIdFileNotFound;
    }

    engine_.SetProgressTarget(1);
    const std::int32_t check = CheckBeforeWrite();
    if (check != 0) {
        view_.ShowFileLabels(List, 0);
        view_.WriteHistoryRecord(0);
        view_.EndWriteState();
        EndRun();
        return check;
    }

    engine_.SetProgressTarget(0);
    int start = Before.StartIndex;
    const TBootIDCheck& b = state_.BootIDCheck;
    if (b.Enabled == 1) {
        start = 0;
        const int count = ListCount();
        if (b.RewtFile >= 0 && b.RewtFile < b.BootFile && b.BootFile < b.MainFile && count > b.MainFile &&
            b.BootID >= 0 && b.BootID <= 255) {
            const std::int32_t r = engine_.ResumeCheck(List[static_cast<std::size_t>(b.BootFile)].HeaderID,
                                                       static_cast<std::uint8_t>(b.BootID), b.BootVerStr);
            if (r == kIdResumeMainFile) {
                start = b.MainFile;
                view_.ShowFileLabels(List, b.MainFile);
            } else if (r != kIdResumeFirstFile) {
                view_.ShowFileLabels(List, 0);
                view_.WriteHistoryRecord(0);
                view_.EndWriteState();
                if (attended)
                    ShowFileResult(0, r);
                EndRun();
                return r;
            }
        }
    }

    const int count = ListCount();
    bool endedEarly = false;
    for (int i = start; i < count; ++i) {
        view_.StartClock();
        ++FileNumber;
        view_.ShowFileLabels(List, i);
        view_.Pump();
        if (StopFlag) {
            result = kIdUserStop;
            view_.WriteHistoryRecord(0);
            endedEarly = true;
            break;
        }
        engine_.SetCommSettings(Comm);
        const bool isLast = i == kMaxFirmFiles - 1 || i + 1 >= count;
        const std::int32_t r = engine_.WriteFirmware(List[static_cast<std::size_t>(i)].FilePath, isLast);
        view_.Pump();
        if (StopFlag && (r == kIdSuccess || r == kIdUserStop)) {
            result = kIdUserStop;
            endedEarly = true;
            break;
        }
        // A stop that arrives right after a failed file keeps that file's error,
        // and the printer is still taken out of write mode.
        result = r;
        if (NeedsWriteModeExit(r))
            engine_.SendWriteModeExit();
        if (StopFlag) {
            endedEarly = true;
            break;
        }
        if (attended)
            ShowFileResult(i, r);
        if (r != kIdSuccess) {
            endedEarly = true;
            break;
        }
        if (attended && !ConfirmNextFile(i)) {
            endedEarly = true;
            break;
        }
        view_.ResetProgress();
    }

    if (!endedEarly) {
        view_.StopClock();
        if (VersionCheckPossible)
            result = FinalVersionCheck(result);
        else if (engine_.BootTypeEW())
            BootTypeCheck();
    }

    view_.ShowFileLabels(List, 0);
    view_.EndWriteState();
    EndRun();
    return result;
}

} // namespace qv
