/*
 * Turns a firmware file into S-record text by running it through the image loader and printing the
 * re-blocked records as hex. The source is read whole, loaded with relaxed rules into a local
 * TFile, and the text is built in memory before the output is touched. A failed load is reported
 * by the step that stopped it, which StatusOfStep turns into a status and SaveOutputMessage into
 * text.
 */
#include "engine/image/srec_output.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "engine/image/file_bytes.h"
#include "engine/image/firmware_image.h"
#include "platform/fresh_file.h"

namespace qv {

namespace {

// Writes `text` to a new file beside `path` and renames it over `path`, so a failure leaves
// any existing file untouched.
bool ReplaceFile(const std::string& path, const std::string& text)
{
    std::string temp;
    const int fd = CreateFreshFile(AT_FDCWD, path + ".tmp", "_", temp);
    if (fd < 0) {
        return false;
    }
    bool ok = WriteAll(fd, text.data(), text.size());
    // The call stands before && ok here and for close, so both run even after a failed write and
    // the descriptor is released. Syncing before the rename keeps the final name from pointing at
    // data that has not reached the disk.
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

SaveOutputStatus StatusOfStep(LoadStep step, int result)
{
    switch (step) {
    case LoadStep::Read: return SaveOutputStatus::CannotOpen;
    case LoadStep::Detect: return result == kLoadS1Format ? SaveOutputStatus::FormatS1 : SaveOutputStatus::FormatError;
    case LoadStep::Reblock: return SaveOutputStatus::FormatError4;
    case LoadStep::Index: return SaveOutputStatus::FormatError5;
    case LoadStep::Header: return SaveOutputStatus::FormatError6;
    case LoadStep::InfoRecords: return SaveOutputStatus::FormatError7;
    // Takes in HexToBinary as well as any step without a case of its own.
    default: return SaveOutputStatus::FormatError3;
    }
}

} // namespace

SaveOutputStatus SaveOutputData(const std::string& source, const std::string& output, int& recordsBefore,
                                int& recordsAfter)
{
    ByteBuffer bytes;
    // An empty file is answered here as one that cannot be opened, before the loader could call it
    // a format error.
    if (ReadFileBytes(source, bytes) != ReadResult::Ok || bytes.size() == 0) {
        return SaveOutputStatus::CannotOpen;
    }
    TFile image;
    LoadRules rules;
    rules.AnyExtension = true;
    rules.LenientDetect = true;
    const int result = image.LoadBytes(source, std::move(bytes), rules);
    const bool converted = image.FailedStep != LoadStep::Read && image.FailedStep != LoadStep::Prepare
        && image.FailedStep != LoadStep::Detect && image.FailedStep != LoadStep::HexToBinary;
    // Comes before the result is tested, so a failure in re-blocking or later still reports how
    // many records were read.
    if (converted) {
        recordsBefore = static_cast<int>(image.BinaryCount);
    }
    if (result != kLoadOk) {
        return StatusOfStep(image.FailedStep, result);
    }
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // A record of Length 16 prints as 2 + 14 * 2 + 2 = 32 characters, line end included, which is
    // twice its Length. The reserve therefore covers the whole text.
    text.reserve(static_cast<std::size_t>(image.RecordsLength) * 2 + image.RecordCount * 2);
    for (std::uint32_t i = 0; i < image.RecordCount; ++i) {
        const RecordRef& r = image.Index[i];
        text += 'S';
        text += static_cast<char>(r.Record[1]);
        // The first two bytes are characters already; from the count byte on, each byte becomes
        // two digits, high half first.
        for (std::uint32_t k = 2; k < r.Length; ++k) {
            text += kDigits[r.Record[k] >> 4];
            text += kDigits[r.Record[k] & 0x0F];
        }
        text += "\r\n";
    }
    if (!ReplaceFile(output, text)) {
        return SaveOutputStatus::CannotWrite;
    }
    recordsAfter = static_cast<int>(image.RecordCount);
    return SaveOutputStatus::Ok;
}

const char* SaveOutputMessage(SaveOutputStatus status)
{
    switch (status) {
    case SaveOutputStatus::Ok: return "ファイルへの出力が終了しました";
    case SaveOutputStatus::CannotOpen: return " [Error] Can't open file.\r\n[Format Check] NG";
    case SaveOutputStatus::FormatError: return " [Error] Format Error.\r\n[Format Check] NG";
    case SaveOutputStatus::FormatS1: return "[Error] Format Error";
    case SaveOutputStatus::FormatError3: return " [Error] Format Error3\r\n[Format Check] NG";
    case SaveOutputStatus::FormatError4: return " [Error] Format Error4\r\n[Format Check] NG";
    case SaveOutputStatus::FormatError5: return " [Error] Format Error5\r\n[Format Check] NG";
    case SaveOutputStatus::FormatError6: return " [Error] Format Error6\r\n[Format Check] NG";
    case SaveOutputStatus::FormatError7: return " [Error] Format Error7\r\n[Format Check] NG";
    case SaveOutputStatus::CannotWrite: return " [Error] Can't write file.";
    }
    // Reached only by a value outside the enumerators, as each of them has its case.
    return "";
}

} // namespace qv
