// Firmware data transfer: blocks when the boot loader offers them, else one
// record at a time; one recovery per block phase or record.
#include <vector>

#include "commands.h"
#include "firm_writer.h"
#include "firmware_image.h"
#include "host.h"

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
        const TBlockInfo& block = image.Blocks[i];
        const int position = int((std::uint64_t(i) + 1) * 1000 / count);
        int headerRetries = 0;
        int dataRetries = 0;
        for (;;) {
            // Header
            if (!Send(reinterpret_cast<const char*>(block.BlockHeader.data()), block.HeaderLength))
                return kIdWriteFailed;
            int status = WaitStatus(30);
            if (status == 0 && StopRequest)
                return kIdStopped;
            if (status == kStatusHeaderOk) {
                DoProgress(position, 2);
            } else if (status == kStatusEnd) {
                if (i + 1 != count)
                    return kIdEndMisplaced;
                DoProgress(position, 2);
                ended = true;
                break;
            } else if (status == 0 || status == kStatusChecksum) {
                if (headerRetries >= 1)
                    return status == kStatusChecksum ? kIdChecksumStatus : kIdNoValidStatus;
                // Flush the printer's receive path with zeros until it answers again.
                const std::vector<char> zeros(kZeroFillPiece, 0);
                int budget = 65536;
                bool back = false;
                while (!back) {
                    Drain();
                    if (budget >= kZeroFillPiece) {
                        if (!Send(zeros.data(), zeros.size()))
                            return kIdWriteFailed;
                        budget -= kZeroFillPiece;
                    }
                    if (CheckPrinterID(image.HeaderID) == 1)
                        back = true;
                    else if (budget < kZeroFillPiece)
                        return kIdNoValidStatus;
                    if (StopRequest)
                        return kIdStopped;
                }
                Drain();
                ++headerRetries;
                continue;
            } else if (status == kStatusRecordOk) {
                return kIdRecordOkInBlocks;
            } else if (status == kStatusDataOk) {
                return kIdDataOkAfterHeader;
            } else {
                return FailureOfStatus(status);
            }

            // Data
            if (!Send(reinterpret_cast<const char*>(block.BlockData), block.BlockLength))
                return kIdWriteFailed;
            status = WaitStatus(10);
            if (status == 0 && StopRequest)
                return kIdStopped;
            if (status == kStatusDataOk) {
                DoProgress(position, 2);
                break;
            }
            if (status == 0 || status == kStatusCrcError) {
                if (dataRetries >= 1)
                    return status == kStatusCrcError ? kIdCrcStatus : kIdNoValidStatus;
                const std::vector<char> zeros(kZeroFillPiece, 0);
                std::uint32_t budget = block.BlockLength;
                bool back = false;
                // A block without data has nothing to flush, but the printer-ID
                // question still tells whether the printer listens again.
                bool asked = false;
                while (!back && (budget > 0 || !asked)) {
                    Drain();
                    const std::uint32_t piece = budget >= kZeroFillPiece ? kZeroFillPiece : budget;
                    if (piece > 0 && !Send(zeros.data(), piece))
                        return kIdWriteFailed;
                    budget -= piece;
                    asked = true;
                    if (CheckPrinterID(image.HeaderID) == 1)
                        back = true;
                    if (StopRequest)
                        return kIdStopped;
                }
                if (!back)
                    return kIdNoValidStatus;
                Drain();
                ++dataRetries;
                headerRetries = 0;
                continue;
            }
            switch (status) {
            case kStatusChecksum: return kIdChecksumStatus;
            case kStatusRecordOk: return kIdRecordOkInBlocks;
            case kStatusHeaderOk: return kIdHeaderOkAfterData;
            default: return FailureOfStatus(status);
            }
        }
    }
    return ended ? kStepOk : kIdEndMisplaced;
}

int TFirmWriter::RecordTransfer(TFile& image)
{
    const std::uint32_t count = image.RecordCount;
    bool ended = false;
    for (std::uint32_t i = image.DataStart; i < count && !ended; ++i) {
        const TRecordRef& record = image.Index[i];
        int retries = 0;
        for (;;) {
            if (!Send(reinterpret_cast<const char*>(record.Record), record.Length))
                return kIdWriteFailed;
            int status = WaitStatus(30);
            if (status == 0 && StopRequest)
                return kIdStopped;
            if (status == kStatusRecordOk) {
                DoProgress(int((std::uint64_t(i) + 1) * 1000 / count), 2);
                break;
            }
            if (status == kStatusEnd) {
                if (i + 1 != count)
                    return kIdEndMisplaced;
                DoProgress(int((std::uint64_t(i) + 1) * 1000 / count), 2);
                ended = true;
                break;
            }
            if (status == 0 || status == kStatusChecksum) {
                if (retries >= 1)
                    return status == kStatusChecksum ? kIdChecksumStatus : kIdNoValidStatus;
                const std::vector<char> zeros(kRecordZeroFill, 0);
                if (!Send(zeros.data(), zeros.size()))
                    return kIdWriteFailed;
                const int after = WaitStatus(2);
                if (after == 0 && StopRequest)
                    return kIdStopped;
                if (after == 0 || after == kStatusChecksum || after == kStatusRecordOk) {
                    ++retries;
                    continue;
                }
                switch (after) {
                case kStatusHeaderOk: return kIdHeaderOkAfterData;
                case kStatusDataOk: return kIdDataOkAfterHeader;
                case kStatusEnd: return kIdEndMisplaced;
                default: return FailureOfStatus(after);
                }
            }
            switch (status) {
            case kStatusHeaderOk: return kIdHeaderOkAfterData;
            case kStatusDataOk: return kIdDataOkAfterHeader;
            default: return FailureOfStatus(status);
            }
        }
    }
    return ended ? kStepOk : kIdEndMisplaced;
}

} // namespace qv
