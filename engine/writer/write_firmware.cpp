// Write of one firmware file: preparation, transfer, then the restart
// (restart.cpp). Each step is stop check, step, failure id, progress point.
#include <string>

#include "engine/image/firm_file.h"
#include "engine/image/firmware_image.h"
#include "engine/writer/firm_writer.h"
#include "platform/host.h"

namespace qv {
namespace {

// Progress points of the preparation (phase 1) and the phases' numbers.
enum : int {
    kPhasePrepare = 1,
    kPhaseRestart = 3,
    kAtNone = 0,
    kAtPortOpened = 110,
    kAtPrinterFound = 130,
    kAtImageLoaded = 800,
    kAtSynchronised = 850,
    kAtWriteMode = 900,
    kAtInfoChecked = 950,
    kAtPrepared = 1000,
};

// A load result that isn't listed here falls to kIdFileInvalid, so a load code added later still
// ends the write as a failure rather than passing for success.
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

// Pumps before it reads StopRequest, so a stop set by a handler during that pump counts in this
// same check.
bool TFirmWriter::StopSeen()
{
    Pump();
    return StopRequest != 0;
}

int TFirmWriter::Stop()
{
    AbortWrite();
    return kIdUserStop;
}

// Returns the id it was given, so a caller can clean up and report in one statement. RunSteps and
// Transfer both leave through here or through Stop.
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
    // With Timer5s false, Prepare treats the next file as the first of a run and proves the
    // printer again before loading its image.
    Timer5s = false;
    ProgressTarget = 0;
}

int TFirmWriter::FreeImage()
{
    // clear() alone keeps the vector's capacity; shrink_to_fit() then asks for that memory back.
    entry_.CheckEntries.clear();
    entry_.CheckEntries.shrink_to_fit();
    return kStepOk;
}

// The first attempt uses the port as the caller left it. Each of the two later ones closes it,
// waits and reopens it first, and the last attempt's result is what the caller gets.
int TFirmWriter::SyncThreeTimes()
{
    int rc = SyncPrinter();
    for (int attempt = 2; attempt <= 3 && rc != kStepOk; ++attempt) {
        ClosePort();
        CurrentHost().Sleep(500);
        // A port that did not open shows in the synchronisation.
        static_cast<void>(OpenPort());
        rc = SyncPrinter();
    }
    return rc;
}

// LoadFile needs entry_.FilePath, so entry_ is replaced only afterwards, and only on success. The
// new image_ must stay alive until Transfer, which dereferences it without a check.
int TFirmWriter::LoadImage()
{
    image_ = std::make_unique<TFile>();
    const int rc = LoadResultToId(image_->LoadFile(entry_.FilePath));
    if (rc == kStepOk)
        entry_ = FirmFileFromImage(*image_);
    return rc;
}

// RunSteps calls its steps without arguments, so this and CheckEntryInfo hand over entry_
// themselves. Both belong after LoadImage, which fills entry_ from the image.
int TFirmWriter::EnterEntryWriteMode()
{
    return EnterWriteMode(entry_);
}
int TFirmWriter::CheckEntryInfo()
{
    return CheckInfoRecord03(entry_);
}
int TFirmWriter::EnterFileState()
{
    State = 1;
    return kStepOk;
}
int TFirmWriter::EnterTransferState()
{
    State = 2;
    return kStepOk;
}

// The negotiation's own outcome never ends the write: the old speed still works.
int TFirmWriter::NegotiateAndShow()
{
    // Read before the negotiation, which may change the speed. Without a serial control both
    // speeds are given as 0.
    const int before = serialControl_ ? BaudRateOfCode(serialControl_->GetBaudRate()) : 0;
    static_cast<void>(NegotiateBaudRate());
    if (switches_->DebugMode()) {
        const int after = serialControl_ ? BaudRateOfCode(serialControl_->GetBaudRate()) : 0;
        outputs_->SpeedNegotiated(before, after);
    }
    return kStepOk;
}

// Runs the rows in order and ends at the first stop or failure. By then Stop or Fail has already
// cleaned up, so the caller only passes the id on. A row whose `when` is false is skipped whole,
// including its stop check and progress point.
int TFirmWriter::RunSteps(std::initializer_list<PrepStep> steps)
{
    for (const PrepStep& step : steps) {
        if (!step.when)
            continue;
        if (step.stopCheck && StopSeen())
            return Stop();
        if (step.run) {
            if (const int rc = (this->*step.run)(); rc != kStepOk)
                return Fail(rc);
        }
        if (step.progress != kAtNone)
            DoProgress(step.progress, kPhasePrepare);
    }
    return kStepOk;
}

// Timer5s tells whether an earlier file of the run went through: FinishFile leaves it true and
// AbortWrite clears it. A second file therefore skips the first two rows, and its first progress
// point is 130, not 110.
int TFirmWriter::Prepare()
{
    // The first file of a run proves the printer is there before its image loads.
    const bool firstOfRun = !Timer5s;
    Timer5s = true;
    const bool checkInfo = !switches_->SkipInfoCheck();
    const bool negotiate = Traits().lineSpeed && NegotiationWanted;
    using W = TFirmWriter;
    return RunSteps({
        // when      stop check  the step                  progress point
        {firstOfRun, true, &W::OpenPort, kAtPortOpened},
        {firstOfRun, true, &W::SyncThreeTimes, kAtNone},
        {true, false, nullptr, kAtPrinterFound},
        {true, false, &W::EnterFileState, kAtNone},
        {true, true, &W::LoadImage, kAtNone},
        {true, false, &W::OpenPort, kAtImageLoaded},
        {true, true, &W::SyncThreeTimes, kAtSynchronised},
        {true, true, &W::EnterEntryWriteMode, kAtWriteMode},
        {true, true, nullptr, kAtNone},
        {checkInfo, false, &W::CheckEntryInfo, kAtInfoChecked},
        {true, true, nullptr, kAtNone},
        {negotiate, false, &W::NegotiateAndShow, kAtNone},
        {true, false, nullptr, kAtPrepared},
        {true, true, &W::EnterTransferState, kAtNone},
    });
}

// With the transfer switched off no data is sent, yet the restart phase still follows. A user stop
// inside SendFirmwareData comes back as kIdUserStop and goes through Fail, which ends the same way
// as Stop.
int TFirmWriter::Transfer()
{
    if (switches_->TransferOn()) {
        if (const int rc = SendFirmwareData(*image_); rc != kStepOk)
            return Fail(rc);
    }
    TimerOff();
    DoTime(0, false, 100);
    DoProgress(0, kPhaseRestart);
    if (StopSeen())
        return Stop();
    return kStepOk;
}

void TFirmWriter::FinishFile()
{
    Timer5s = true;
    ProgressTarget = 0;
    State = 0;
    InWriteMode = 0;
    // A stop that came too late for this file is dropped here, so it can't end the next one.
    StopRequest = 0;
    outputs_->FileWritten();
    image_.reset();
    FreeImage();
    ReportStatus(1);
}

// Prepare and Transfer have already cleaned up when they return a failure, so their ids go
// straight to the caller. Success is kIdSuccess, not the kStepOk used between the steps.
int TFirmWriter::WriteFirmware(const std::string& path, bool lastFile)
{
    State = 0;
    InWriteMode = 0;
    ProgressTarget = 0;
    entry_ = TFirmFile{};
    entry_.FilePath = path;
    outputs_->WriteStarted();

    if (const int rc = Prepare(); rc != kStepOk)
        return rc;
    if (const int rc = Transfer(); rc != kStepOk)
        return rc;
    if (const int rc = Restart(lastFile); rc != kStepOk)
        return rc;
    FinishFile();
    return kIdSuccess;
}

} // namespace qv
