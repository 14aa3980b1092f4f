// Write of one firmware file: preparation, transfer, restart and re-identification.
#include <algorithm>
#include <string>

#include "firm_file.h"
#include "firm_writer.h"
#include "firmware_image.h"
#include "host.h"
#include "letter_case.h"

namespace qv {
namespace {

int LoadResultToId(int load)
{
    switch (load) {
    case kLoadOk: return kStepOk;
    case kLoadFileError: return kIdFileUnreadable;
    case kLoadBadExtension: return kIdFileNotFirmware;
    case kLoadS1Format: return kIdFileS1;
    default: return kIdFileInvalid;
    }
}

} // namespace

bool TFirmWriter::StopSeen()
{
    Pump();
    return StopRequest != 0;
}

int TFirmWriter::Stop()
{
    AbortWrite();
    return kIdStopped;
}

int TFirmWriter::Fail(int id)
{
    AbortWrite();
    return id;
}

void TFirmWriter::AbortWrite()
{
    EndWait();
    State = 0;
    InWriteMode = 0;
    ClosePort();
    FreeImage();
    // One report per file, with its final outcome.
    ReportStatus(0);
    StopRequest = 0;
    Timer5s = false;
    ProgressTarget = 0;
}

int TFirmWriter::FreeImage()
{
    entry_.CheckEntries.clear();
    entry_.CheckEntries.shrink_to_fit();
    return 1;
}

int TFirmWriter::SyncThreeTimes()
{
    int rc = SyncPrinter();
    for (int attempt = 2; attempt <= 3 && rc != kStepOk; ++attempt) {
        ClosePort();
        CurrentHost().Sleep(500);
        OpenPort();
        rc = SyncPrinter();
    }
    return rc;
}

int TFirmWriter::WriteFirmware(const std::string& path, bool lastFile)
{
    State = 0;
    InWriteMode = 0;
    ProgressTarget = 0;
    entry_ = TFirmFile{};
    entry_.FilePath = path;
    switches_->SetBaudRateLabel("");
    switches_->SetStatusBarText("");

    // Phase 1: preparation.
    if (!Timer5s) {
        Timer5s = true;
        if (StopSeen())
            return Stop();
        int rc = OpenPort();
        if (rc != kStepOk)
            return Fail(rc);
        DoProgress(110, 1);
        if (StopSeen())
            return Stop();
        rc = SyncThreeTimes();
        if (rc != kStepOk)
            return Fail(rc);
    }
    DoProgress(130, 1);
    State = 1;
    if (StopSeen())
        return Stop();

    image_ = std::make_unique<TFile>();
    int rc = LoadResultToId(image_->LoadFile(path));
    if (rc != kStepOk)
        return Fail(rc);
    entry_ = FirmFileFromImage(*image_);

    if ((rc = OpenPort()) != kStepOk)
        return Fail(rc);
    DoProgress(800, 1);
    if (StopSeen())
        return Stop();
    if ((rc = SyncThreeTimes()) != kStepOk)
        return Fail(rc);
    DoProgress(850, 1);
    if (StopSeen())
        return Stop();
    if ((rc = EnterWriteMode(entry_)) != kStepOk)
        return Fail(rc);
    DoProgress(900, 1);
    if (StopSeen())
        return Stop();
    if (!switches_->SkipInfoCheck()) {
        rc = CheckInfoRecord03(entry_);
        if (rc != kStepOk)
            return Fail(rc);
        DoProgress(950, 1);
    }
    if (StopSeen())
        return Stop();
    if (current_ == kCom && NegotiationWanted) {
        const int before = serialControl_ ? BaudRateOfCode(serialControl_->GetBaudRate()) : 0;
        NegotiateBaudRate();
        if (switches_->DebugMode()) {
            const int after = serialControl_ ? BaudRateOfCode(serialControl_->GetBaudRate()) : 0;
            switches_->SetBaudRateLabel("BaudRate:" + std::to_string(before) + "->" + std::to_string(after));
            switches_->SetStatusBarText("BaudRate:" + std::to_string(before) + "bps -> " + std::to_string(after) + "bps");
        }
    }
    DoProgress(1000, 1);
    if (StopSeen())
        return Stop();
    State = 2;

    // Phase 2: transfer.
    if (switches_->TransferOn()) {
        rc = SendFirmwareData(*image_);
        if (rc != kStepOk)
            return Fail(rc);
    }
    TimerOff();
    DoTime(0, false, 100);
    DoProgress(0, 3);
    if (StopSeen())
        return Stop();

    // Phase 3: restart and re-identification.
    rc = Restart(lastFile);
    if (rc != kStepOk)
        return rc; // already aborted

    Timer5s = true;
    ProgressTarget = 0;
    State = 0;
    InWriteMode = 0;
    StopRequest = 0;
    switches_->SetStatusBarText("");
    image_.reset();
    FreeImage();
    ReportStatus(1);
    return kIdFileWritten;
}

// ---------------------------------------------------------------- restart

void TFirmWriter::StepPause(int position, bool pumpAndCheck)
{
    CurrentHost().Sleep(500);
    DoProgress(position, 3);
    if (pumpAndCheck)
        Pump();
}

bool TFirmWriter::ReconnectingPort() const
{
    return current_ == kUsb || current_ == kNet || (current_ == kCom && VirtualComPort);
}

int TFirmWriter::CallCommTest(bool keepWriteMode, bool fullQuery)
{
    return CommTestHook ? CommTestHook(keepWriteMode, fullQuery) : 0;
}

int TFirmWriter::Restart(bool lastFile)
{
    const bool identify = lastFile
        && (switches_->VersionCheckPossible() || entry_.FileType == 'F' || switches_->BootTypeEW());
    const bool resetPath = switches_->ResetMode() == 2 && ReconnectingPort();
    return resetPath ? ResetPath(lastFile, identify) : ExitPath(lastFile, identify);
}

// The stop check of the restart: pumps, and on a stop ends the write with 70.
#define QV_STOP_CHECK()        \
    do {                       \
        if (StopSeen())        \
            return Stop();     \
    } while (0)

// Restarts the network board; an LXX board only once the printer has left
// write mode, and after a longer pause. Answers the exit's failure id.
int TFirmWriter::RestartNetBoard(bool lxx, int pauseMs)
{
    TQVCCC* net = ports_[kNet];
    if (lxx) {
        const int rc = LeaveWriteMode();
        if (rc != kStepOk)
            return rc;
        pauseMs = 5000;
    }
    net->Close();
    if (pauseMs > 0)
        CurrentHost().Sleep(pauseMs);
    net->Reset();
    return kStepOk;
}

int TFirmWriter::ResetPath(bool /*lastFile*/, bool identify)
{
    DoProgress(50, 3);
    QV_STOP_CHECK();
    if (entry_.FileType == 'B') {
        int rc = LeaveWriteMode();
        if (rc != kStepOk)
            return Fail(rc);
        for (int pos = 150; pos <= 500; pos += 50)
            StepPause(pos, false);
    } else {
        DoProgress(100, 3);
        CurrentHost().Sleep(5000);
        if (current_ == kNet) {
            const int rc = RestartNetBoard(EqualsNoCase(switches_->BoardLabel(), "LXX"), 100);
            if (rc != kStepOk)
                return Fail(rc);
        }
        if (ExtendedWait == 5) {
            for (int pos : {120, 130, 150, 200, 250, 300, 350, 400, 450, 500})
                StepPause(pos, false);
        }
        DoProgress(500, 3);
    }
    QV_STOP_CHECK();
    if (identify) {
        const int pauses = ExtendedWait == 5 ? 14 : 4;
        for (int i = 0; i < pauses; ++i) {
            StepPause(530 + 5 * i, true);
            QV_STOP_CHECK();
        }
        Timer5s = true;
        int rc = Reconnect(620, 700, 3);
        if (rc == kIdStopped || (rc != kStepOk && StopRequest))
            return Stop();
        Timer5s = false;
        QV_STOP_CHECK();
        ProgressTarget = 2;
        CallCommTest(false, true);
        ProgressTarget = 0;
        QV_STOP_CHECK();
        CurrentHost().Sleep(500);
    }
    if (ClosePort() != kStepOk)
        return Fail(kIdPortNotClosed);
    DoProgress(1000, 3);
    DoProgress(1000, 3);
    FreeImage();
    DoProgress(1000, 3);
    QV_STOP_CHECK();
    return kStepOk;
}

int TFirmWriter::ExitPath(bool lastFile, bool identify)
{
    TQVCCC* net = ports_[kNet];
    const bool lxx = EqualsNoCase(switches_->BoardLabel(), "LXX");
    int rc = LeaveWriteMode();
    if (rc != kStepOk)
        return Fail(rc);
    if (entry_.FileType == 'B') {
        for (int pos = 5; pos <= 20; pos += 5)
            StepPause(pos, false);
    }
    for (int pos = 20; pos <= 50; pos += 10) {
        StepPause(pos, true);
        QV_STOP_CHECK();
    }
    if (!switches_->KeepPortOpen() && ClosePort() != kStepOk)
        return Fail(kIdPortNotClosed);

    const bool plainLine = (current_ == kCom && !VirtualComPort) || current_ == kLpt;
    if (entry_.FileType == 'M' || entry_.FileType == 'F'
        || (entry_.FileType != 'B' && (current_ == kUsb || (current_ == kCom && VirtualComPort)))) {
        if (ReconnectingPort()) {
            Timer5s = true;
            for (int pos = 60; pos <= 110; pos += 10) {
                StepPause(pos, true);
                QV_STOP_CHECK();
            }
            rc = Reconnect(120, 340, 3);
            if (rc == kIdStopped || (rc != kStepOk && StopRequest))
                return Stop();
            Timer5s = false;
        } else if (plainLine && lastFile && switches_->VersionCheckPossible()) {
            for (int pos = 100; pos <= 560; pos += 20) {
                StepPause(pos, true);
                QV_STOP_CHECK();
            }
        }
        if (lxx) {
            net->Close();
            net->Reset();
            rc = Reconnect(340, 500, 3);
            if (rc == kIdStopped)
                return Stop();
        }
        if (current_ == kNet && identify) {
            ProgressTarget = 2;
            QV_STOP_CHECK();
            if (EqualsNoCase(switches_->RevisionLabel(), "RevD")) {
                CallCommTest(true, true);
            }
            QV_STOP_CHECK();
            rc = RestartNetBoard(lxx, 0);
            if (rc != kStepOk)
                return Fail(rc);
            const int pauses = ExtendedWait == 5 ? 14 : 4;
            for (int i = 0; i < pauses; ++i) {
                CurrentHost().Sleep(500);
                if (AdvanceProgress)
                    AdvanceProgress(10);
                QV_STOP_CHECK();
            }
            ProgressTarget = 0;
            if (EqualsNoCase(switches_->RevisionLabel(), "RevI"))
                CurrentHost().Sleep(500);
            rc = Reconnect(600, 800, 3);
            if (rc != kStepOk) {
                if (rc == kIdStopped || StopRequest)
                    return Stop();
                if (SetInterfaceFlags)
                    SetInterfaceFlags(16);
            } else {
                DoProgress(900, 3);
                std::uint32_t flag1 = 0;
                if (netControl_)
                    netControl_->GetIFInfo(flag1);
                if (SetInterfaceFlags)
                    SetInterfaceFlags(flag1);
                if (EqualsNoCase(switches_->RevisionLabel(), "RevI")) {
                    CurrentHost().Sleep(500);
                    CallCommTest(false, true);
                }
                DoProgress(1000, 3);
            }
        }
        if (plainLine && identify) {
            ProgressTarget = 2;
            QV_STOP_CHECK();
            CallCommTest(false, true);
            ProgressTarget = 0;
            QV_STOP_CHECK();
        }
    }
    DoProgress(1000, 3);
    if (!switches_->KeepPortOpen() && ClosePort() != kStepOk)
        return Fail(kIdPortNotClosed);
    FreeImage();
    return kStepOk;
}

int TFirmWriter::Reconnect(int base, int limit, int phase)
{
    int s = 0;
    int c = 0;
    auto report = [&] { DoProgress(std::min(limit, base + 5 * s), phase); };
    // A plain serial or parallel line gets the same bound as USB: a printer
    // that never comes back must not hold an unattended run for ever.
    const bool scoredBy8 = current_ != kNet;
    const int netLimit = int(ReconnectBudget / 4);
    for (;;) {
        ++c;
        ++s;
        report();
        if (StopSeen())
            return kIdStopped;
        int last = OpenPort();
        if (last == kStepOk) {
            s += 2;
            report();
            if (StopSeen())
                return kIdStopped;
            last = SyncPrinter();
            if (last == kStepOk) {
                ++s;
                report();
                if (StopSeen())
                    return kIdStopped;
                return kStepOk;
            }
            c += 2;
            CurrentHost().Sleep(500);
        } else {
            for (int i = 0; i < 4; ++i) {
                CurrentHost().Sleep(500);
                ++s;
                report();
            }
            if (StopSeen())
                return kIdStopped;
            ++c;
        }
        if ((scoredBy8 && c >= 8) || (!scoredBy8 && c >= netLimit))
            return last;
        ClosePort();
        report();
        Pump();
        CurrentHost().Sleep(500);
        ++s;
        if (StopRequest)
            return kIdStopped;
    }
}

#undef QV_STOP_CHECK

} // namespace qv
