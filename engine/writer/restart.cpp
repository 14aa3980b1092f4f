// The printer's restart after a transfer and its re-identification: the
// interface reset line where the link allows it, else the write-mode exit.
// Each answers kStepOk, or the id the write ended with (already aborted).
#include <algorithm>

#include "engine/writer/firm_writer.h"
#include "platform/host.h"
#include "platform/letter_case.h"

namespace qv {

void TFirmWriter::StepPause(int position, bool pumpAndCheck)
{
    CurrentHost().Sleep(500);
    DoProgress(position, 3);
    if (pumpAndCheck)
        Pump();
}

void TFirmWriter::PauseSteps(std::initializer_list<int> positions, bool pumpAndCheck)
{
    for (int position : positions)
        StepPause(position, pumpAndCheck);
}

// Half-second pauses from `from` to `to`, each followed by a stop check.
bool TFirmWriter::PauseStepsStoppable(int from, int to, int step)
{
    for (int position = from; position <= to; position += step) {
        StepPause(position, true);
        if (StopSeen())
            return false;
    }
    return true;
}

int TFirmWriter::CallCommTest(bool keepWriteMode, bool fullQuery)
{
    return CommTestHook ? CommTestHook(keepWriteMode, fullQuery) : 0;
}

int TFirmWriter::Restart(bool lastFile)
{
    const bool identify =
        lastFile && (switches_->VersionCheckPossible() || entry_.FileType == 'F' || switches_->BootTypeEW());
    // Without a reset line on the link the printer must be told to leave its boot loader.
    const bool resetLine = switches_->ResetMode() == 2 && ReconnectingPort() && Traits().resetLine;
    return resetLine ? ResetPath(identify) : ExitPath(lastFile, identify);
}

// Reconnects after the restart; a stop, or a failure with a stop pending, ends the write.
int TFirmWriter::ReconnectOrStop(int base, int limit)
{
    const int rc = Reconnect(base, limit, 3);
    if (rc == kIdUserStop || (rc != kStepOk && StopRequest))
        return Stop();
    return kStepOk;
}

// Restarts the network board; an LXX board only once the printer has left
// write mode, and after a longer pause. Answers the exit's failure id.
int TFirmWriter::RestartNetBoard(bool lxx, int pauseMs)
{
    TQVCCC* net = Component(Link::Network);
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

int TFirmWriter::ResetPath(bool identify)
{
    DoProgress(50, 3);
    if (StopSeen())
        return Stop();
    if (entry_.FileType == 'B') {
        const int rc = LeaveWriteMode();
        if (rc != kStepOk)
            return Fail(rc);
        PauseSteps({150, 200, 250, 300, 350, 400, 450, 500}, false);
    } else {
        DoProgress(100, 3);
        CurrentHost().Sleep(5000);
        if (Restarting() == RestartKind::Board) {
            const int rc = RestartNetBoard(EqualsNoCase(switches_->BoardLabel(), "LXX"), 100);
            if (rc != kStepOk)
                return Fail(rc);
        }
        if (ExtendedWait == 5)
            PauseSteps({120, 130, 150, 200, 250, 300, 350, 400, 450, 500}, false);
        DoProgress(500, 3);
    }
    if (StopSeen())
        return Stop();
    if (identify) {
        const int rc = ResetPathIdentify();
        if (rc != kStepOk)
            return rc;
    }
    if (ClosePort() != kStepOk)
        return Fail(kIdPortNotClosed);
    DoProgress(1000, 3);
    DoProgress(1000, 3);
    FreeImage();
    DoProgress(1000, 3);
    if (StopSeen())
        return Stop();
    return kStepOk;
}

int TFirmWriter::ResetPathIdentify()
{
    const int pauses = ExtendedWait == 5 ? 14 : 4;
    for (int i = 0; i < pauses; ++i) {
        StepPause(530 + 5 * i, true);
        if (StopSeen())
            return Stop();
    }
    Timer5s = true;
    if (const int rc = ReconnectOrStop(620, 700); rc != kStepOk)
        return rc;
    Timer5s = false;
    if (StopSeen())
        return Stop();
    ProgressTarget = 2;
    CallCommTest(false, true);
    ProgressTarget = 0;
    if (StopSeen())
        return Stop();
    CurrentHost().Sleep(500);
    return kStepOk;
}

int TFirmWriter::ExitPath(bool lastFile, bool identify)
{
    const int rc = LeaveWriteMode();
    if (rc != kStepOk)
        return Fail(rc);
    if (entry_.FileType == 'B')
        PauseSteps({5, 10, 15, 20}, false);
    if (!PauseStepsStoppable(20, 50, 10))
        return Stop();
    if (!switches_->KeepPortOpen() && ClosePort() != kStepOk)
        return Fail(kIdPortNotClosed);
    const bool comesBack = entry_.FileType == 'M' || entry_.FileType == 'F'
        || (entry_.FileType != 'B' && Restarting() == RestartKind::Reconnects);
    if (comesBack) {
        if (const int back = ExitReconnect(lastFile, identify); back != kStepOk)
            return back;
    }
    DoProgress(1000, 3);
    if (!switches_->KeepPortOpen() && ClosePort() != kStepOk)
        return Fail(kIdPortNotClosed);
    FreeImage();
    return kStepOk;
}

// After the exit: waits for the printer (or reconnects to it) and identifies it again.
int TFirmWriter::ExitReconnect(bool lastFile, bool identify)
{
    const bool lxx = EqualsNoCase(switches_->BoardLabel(), "LXX");
    const RestartKind restart = Restarting();
    if (restart != RestartKind::Waits) {
        Timer5s = true;
        if (!PauseStepsStoppable(60, 110, 10))
            return Stop();
        if (const int rc = ReconnectOrStop(120, 340); rc != kStepOk)
            return rc;
        Timer5s = false;
    } else if (lastFile && switches_->VersionCheckPossible()) {
        if (!PauseStepsStoppable(100, 560, 20))
            return Stop();
    }
    if (lxx) {
        TQVCCC* net = Component(Link::Network);
        net->Close();
        net->Reset();
        if (Reconnect(340, 500, 3) == kIdUserStop)
            return Stop();
    }
    if (restart == RestartKind::Board && identify) {
        if (const int rc = ExitIdentifyOverBoard(lxx); rc != kStepOk)
            return rc;
    }
    if (restart != RestartKind::Board && identify)
        return IdentifyAgain();
    return kStepOk;
}

int TFirmWriter::ExitIdentifyOverBoard(bool lxx)
{
    ProgressTarget = 2;
    if (StopSeen())
        return Stop();
    const bool revD = EqualsNoCase(switches_->RevisionLabel(), "RevD");
    if (revD)
        CallCommTest(true, true);
    if (StopSeen())
        return Stop();
    if (const int rc = RestartNetBoard(lxx, 0); rc != kStepOk)
        return Fail(rc);
    const int pauses = ExtendedWait == 5 ? 14 : 4;
    for (int i = 0; i < pauses; ++i) {
        CurrentHost().Sleep(500);
        if (AdvanceProgress)
            AdvanceProgress(10);
        if (StopSeen())
            return Stop();
    }
    ProgressTarget = 0;
    const bool revI = EqualsNoCase(switches_->RevisionLabel(), "RevI");
    if (revI)
        CurrentHost().Sleep(500);
    const int rc = Reconnect(600, 800, 3);
    if (rc != kStepOk) {
        if (rc == kIdUserStop || StopRequest)
            return Stop();
        // Only a RevD board asked the printer after its restart (before the
        // board's reset); otherwise the record still describes the printer as
        // it was before the write, and must not judge the write.
        if (!revD && ForgetPrinter)
            ForgetPrinter();
        if (SetInterfaceFlags)
            SetInterfaceFlags(16);
        return kStepOk;
    }
    DoProgress(900, 3);
    std::uint32_t flag1 = 0;
    if (netControl_)
        netControl_->GetIFInfo(flag1);
    if (SetInterfaceFlags)
        SetInterfaceFlags(flag1);
    if (revI) {
        CurrentHost().Sleep(500);
        CallCommTest(false, true);
    }
    DoProgress(1000, 3);
    return kStepOk;
}

int TFirmWriter::IdentifyAgain()
{
    ProgressTarget = 2;
    if (StopSeen())
        return Stop();
    CallCommTest(false, true);
    ProgressTarget = 0;
    if (StopSeen())
        return Stop();
    return kStepOk;
}

int TFirmWriter::Reconnect(int base, int limit, int phase)
{
    int s = 0;
    int c = 0;
    auto report = [&] { DoProgress(std::min(limit, base + 5 * s), phase); };
    // A plain serial or parallel line gets the same bound as USB: a printer
    // that never comes back must not hold an unattended run for ever.
    const int attempts = Traits().reconnectAttempts > 0 ? Traits().reconnectAttempts : int(ReconnectBudget / 4);
    for (;;) {
        ++c;
        ++s;
        report();
        if (StopSeen())
            return kIdUserStop;
        int last = OpenPort();
        if (last == kStepOk) {
            s += 2;
            report();
            if (StopSeen())
                return kIdUserStop;
            last = SyncPrinter();
            if (last == kStepOk) {
                ++s;
                report();
                if (StopSeen())
                    return kIdUserStop;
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
                return kIdUserStop;
            ++c;
        }
        if (c >= attempts)
            return last;
        ClosePort();
        report();
        Pump();
        CurrentHost().Sleep(500);
        ++s;
        if (StopRequest)
            return kIdUserStop;
    }
}

} // namespace qv
