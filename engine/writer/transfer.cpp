// Firmware data transfer: blocks when the boot loader offers them, else one
// record at a time; one recovery per block phase or record.
#include <algorithm>
#include <vector>

#include "engine/image/firmware_image.h"
#include "engine/writer/commands.h"
#include "engine/writer/firm_writer.h"
#include "platform/host.h"

namespace qv {
namespace {

// Result id of a status byte that has no place after the step: a listed
// failure's own id, any other byte a bad status.
int FailureOfStatus(int status)
{
    switch (status) {
    case kStatusLineError: return kIdLineStatus;
    case kStatusEraseError: return kIdEraseError;
    case kStatusBufferFull: return kIdBufferFull;
    case kStatusCrcError: return kIdCrcStatus;
    case kStatusSizeError: return kIdSizeStatus;
    case kStatusAddressError: return kIdAddressStatus;
    case kStatusOverwrite: return kIdOverwriteStatus;
    case kStatusWriteError: return kIdWriteStatus;
    default: return kIdBadStatus;
    }
}

// A block header's status that is neither success nor a case for recovery.
int FailureAfterHeader(int status)
{
    switch (status) {
    case kStatusRecordOk: return kIdRecordOkInBlocks;
    case kStatusDataOk: return kIdDataOkAfterHeader;
    default: return FailureOfStatus(status);
    }
}

// A block's data status that is neither success nor a case for recovery.
int FailureAfterData(int status)
{
    switch (status) {
    case kStatusChecksum: return kIdChecksumStatus;
    case kStatusRecordOk: return kIdRecordOkInBlocks;
    case kStatusHeaderOk: return kIdHeaderOkAfterData;
    default: return FailureOfStatus(status);
    }
}

// A record's status that is neither success nor a case for recovery.
int FailureAfterRecord(int status)
{
    switch (status) {
    case kStatusHeaderOk: return kIdHeaderOkAfterData;
    case kStatusDataOk: return kIdDataOkAfterHeader;
    default: return FailureOfStatus(status);
    }
}

// The zero flood after a lost block-header status. The printer may still
// wait for the block's data, up to the longest block it takes (64 KB), and
// counts the flood and the questions as that data: the flood outlasts such a
// block by one piece, so a question is still asked after the block is done.
constexpr std::uint32_t kHeaderFloodBudget = 65536 + kZeroFillPiece;

} // namespace

int TFirmWriter::SendFirmwareData(TFile& image)
{
    LowSpeedMode = switches_->LowSpeed() ? 1 : 0;
    DoProgress(0, 2);
    if (OpenPort() != kStepOk)
        return kIdPortNotOpened;
    Drain();
    if (!Send(InitSequence()))
        return kIdWriteFailed;
    Drain();
    bool offered = false;
    if (!QueryHighSpeedProtocol(offered))
        return kIdHighSpeedAnswer;
    if (offered && !LowSpeedMode)
        return BlockTransfer(image);
    return RecordTransfer(image);
}

// Floods the printer's receive path with up to `budget` zero bytes, a piece
// at a time, asking the printer ID after each piece until the write mode
// answers. A flood without bytes still asks once. `statusMayLead`: the flood
// may complete a block the printer waited for, and its status for that block
// can come ahead of the answer.
int TFirmWriter::ZeroFlood(std::uint32_t budget, std::uint8_t headerId, bool statusMayLead)
{
    const std::vector<char> zeros(kZeroFillPiece, 0);
    bool asked = false;
    while (budget > 0 || !asked) {
        Drain();
        const std::uint32_t piece = std::min<std::uint32_t>(budget, kZeroFillPiece);
        if (piece > 0 && !Send(zeros.data(), piece))
            return kIdWriteFailed;
        budget -= piece;
        asked = true;
        const bool back = PrinterIdAnswers(headerId, statusMayLead);
        if (StopRequest)
            return kIdUserStop;
        if (back) {
            Drain();
            return kStepOk;
        }
    }
    return kIdNoValidStatus;
}

// Asks the printer ID; true when the write mode answers `id`. A status that
// leads the answer (`statusMayLead`) is read past once.
bool TFirmWriter::PrinterIdAnswers(std::uint8_t id, bool statusMayLead)
{
    Send(IdentifyQuery(kQueryPrinterID));
    int kind = ReadStatusReply(reply_, replyLength_);
    if (statusMayLead && IsStatusReply(kind, reply_, replyLength_) && reply_[1] != id)
        kind = ReadStatusReply(reply_, replyLength_);
    return IsStatusReply(kind, reply_, replyLength_) && reply_[1] == id;
}

int TFirmWriter::BlockTransfer(TFile& image)
{
    std::uint32_t blockSize = 0;
    if (!QueryMaxBlockSize(blockSize))
        return kIdMaxBlockAnswer;
    if (!image.MakeBlockList(blockSize))
        return kIdNoMemory;

    const std::uint32_t count = image.BlockCount;
    bool ended = false;
    for (std::uint32_t i = 0; i < count && !ended; ++i) {
        // A link that answers at once never makes a status wait look at the
        // stop request, so it is looked at here, between any two blocks.
        if (StopSeen())
            return kIdUserStop;
        const int position = int((std::uint64_t(i) + 1) * 1000 / count);
        const int rc = SendBlock(image.Blocks[i], i + 1 == count, position, image.HeaderID, ended);
        if (rc != kStepOk)
            return rc;
    }
    return ended ? kStepOk : kIdEndMisplaced;
}

// One block: its header, then its data, each with one recovery.
int TFirmWriter::SendBlock(const TBlockInfo& block, bool last, int position, std::uint8_t headerId, bool& ended)
{
    int headerRetries = 0;
    int dataRetries = 0;
    for (;;) {
        if (!Send(reinterpret_cast<const char*>(block.BlockHeader.data()), block.HeaderLength))
            return kIdWriteFailed;
        int status = WaitStatus(30);
        if (status == 0 && StopRequest)
            return kIdUserStop;
        if (status == kStatusEnd) {
            if (!last)
                return kIdEndMisplaced;
            DoProgress(position, 2);
            ended = true;
            return kStepOk;
        }
        if (status == 0 || status == kStatusChecksum) {
            if (headerRetries >= 1)
                return status == kStatusChecksum ? kIdChecksumStatus : kIdNoValidStatus;
            if (const int rc = ZeroFlood(kHeaderFloodBudget, headerId, true); rc != kStepOk)
                return rc;
            ++headerRetries;
            continue;
        }
        if (status != kStatusHeaderOk)
            return FailureAfterHeader(status);
        DoProgress(position, 2);

        if (!Send(reinterpret_cast<const char*>(block.BlockData), block.BlockLength))
            return kIdWriteFailed;
        status = WaitStatus(10);
        if (status == 0 && StopRequest)
            return kIdUserStop;
        if (status == kStatusDataOk) {
            DoProgress(position, 2);
            return kStepOk;
        }
        if (status != 0 && status != kStatusCrcError)
            return FailureAfterData(status);
        if (dataRetries >= 1)
            return status == kStatusCrcError ? kIdCrcStatus : kIdNoValidStatus;
        if (const int rc = ZeroFlood(block.BlockLength, headerId, false); rc != kStepOk)
            return rc;
        ++dataRetries;
        headerRetries = 0;
    }
}

int TFirmWriter::RecordTransfer(TFile& image)
{
    const std::uint32_t count = image.RecordCount;
    bool ended = false;
    for (std::uint32_t i = image.DataStart; i < count && !ended; ++i) {
        if (StopSeen())
            return kIdUserStop;
        const int position = int((std::uint64_t(i) + 1) * 1000 / count);
        const int rc = SendRecord(image.Index[i], i + 1 == count, position, ended);
        if (rc != kStepOk)
            return rc;
    }
    return ended ? kStepOk : kIdEndMisplaced;
}

// One record, with one recovery: a short zero fill and a short status wait.
int TFirmWriter::SendRecord(const RecordRef& record, bool last, int position, bool& ended)
{
    int retries = 0;
    for (;;) {
        if (!Send(reinterpret_cast<const char*>(record.Record), record.Length))
            return kIdWriteFailed;
        const int status = WaitStatus(30);
        if (status == 0 && StopRequest)
            return kIdUserStop;
        if (status == kStatusRecordOk || status == kStatusEnd) {
            if (status == kStatusEnd && !last)
                return kIdEndMisplaced;
            DoProgress(position, 2);
            ended = status == kStatusEnd;
            return kStepOk;
        }
        if (status != 0 && status != kStatusChecksum)
            return FailureAfterRecord(status);
        if (retries >= 1)
            return status == kStatusChecksum ? kIdChecksumStatus : kIdNoValidStatus;
        const std::vector<char> zeros(kRecordZeroFill, 0);
        if (!Send(zeros.data(), zeros.size()))
            return kIdWriteFailed;
        const int after = WaitStatus(2);
        if (after == 0 && StopRequest)
            return kIdUserStop;
        if (after != 0 && after != kStatusChecksum && after != kStatusRecordOk)
            return after == kStatusEnd ? kIdEndMisplaced : FailureAfterRecord(after);
        ++retries;
    }
}

} // namespace qv
