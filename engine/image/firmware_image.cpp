/*
 * Loads S-record firmware text and turns it into checked, indexed binary records. LoadFile and
 * LoadBytes differ only in where the text comes from: both wrap it as a source that LoadText pulls
 * from. LoadText settles the key by file extension, scans the text into Binary, judges the format
 * from the record counts and passes on to ConvertRecords for the remaining steps. A failure goes
 * through Fail, which leaves the step in FailedStep beside the returned code.
 */
#include "engine/image/firmware_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>

#include "engine/image/file_bytes.h"
#include "engine/image/hex_digits.h"
#include "engine/image/mox_scramble.h"
#include "platform/letter_case.h"
#include "platform/path_parts.h"

#ifndef QV_MOX_KEY_PREFIX
#define QV_MOX_KEY_PREFIX "QvRbK"
#endif

namespace qv {

// sizeof includes the terminating zero, hence 6. A build that defines its own prefix is held to
// the same length.
static_assert(sizeof(QV_MOX_KEY_PREFIX) == 6, "the key prefix has five characters");

std::string DefaultMoxKeyPrefix()
{
    return QV_MOX_KEY_PREFIX;
}

TFile::TFile() : KeyPrefix(DefaultMoxKeyPrefix())
{
}

TFile::~TFile()
{
    FreeBuffers();
}

// clear alone keeps a vector's memory, so shrink_to_fit follows to ask for its release. Index
// points into Records and Blocks into Data, so they are emptied together.
void TFile::FreeBuffers()
{
    Binary.Free();
    Records.Free();
    Index.clear();
    Index.shrink_to_fit();
    CheckEntries.clear();
    CheckEntries.shrink_to_fit();
    Data.Free();
    Blocks.clear();
    Blocks.shrink_to_fit();
}

int TFile::Fail(LoadStep step, int result)
{
    FailedStep = step;
    return result;
}

// The count byte covers address, data and checksum: a count of 37 with a 4-byte address leaves 32
// data bytes. A count too small for address and checksum gives 0 instead of wrapping round.
std::uint32_t TFile::GetDataLength(const std::uint8_t* record)
{
    const unsigned a = AddressLength(record[1]);
    if (record[0] != 'S' || a == 0 || record[2] < a + 1) {
        return 0;
    }
    return record[2] - a - 1;
}

std::uint32_t TFile::GetAddress(const std::uint8_t* record)
{
    const unsigned a = AddressLength(record[1]);
    if (record[0] != 'S' || a == 0) {
        return 0;
    }
    std::uint32_t v = 0;
    // The address is stored most significant byte first: 01 00 00 20 becomes 0x01000020.
    for (unsigned i = 0; i < a; ++i) {
        v = v << 8 | record[3 + i];
    }
    return v;
}

// Data starts after 'S', type, count and address, at offset 7 for a 4-byte address. Null means the
// bytes are not a record with a known address length.
const std::uint8_t* TFile::GetData(const std::uint8_t* record)
{
    const unsigned a = AddressLength(record[1]);
    if (record[0] != 'S' || a == 0) {
        return nullptr;
    }
    return record + 3 + a;
}

void TFile::SetNames(const std::string& path)
{
    FilePath = path;
    // The name is what follows the last '/' (a backslash is part of a name here); the extension
    // comes from the name, so a '.' in a folder name never counts. A leading '.' (hidden
    // file) is no extension.
    FileName = PathFileName(path);
    const std::size_t dot = FileName.rfind('.');
    // "fw.v2.mot" gives "mot", while ".mot" and "fw" give an empty extension. Letter case is kept
    // here.
    FileExt = (dot == std::string::npos || dot == 0) ? std::string() : FileName.substr(dot + 1);
}

int TFile::LoadFile(const std::string& path)
{
    SetNames(path);
    FileReader file;
    std::time_t lastWrite = 0;
    switch (file.Open(path, &lastWrite)) {
    case ReadResult::Ok: break;
    case ReadResult::NoMemory: return Fail(LoadStep::Read, kLoadNoMemory);
    default: return Fail(LoadStep::Read, kLoadFileError);
    }
    const int result =
        LoadText([&file](std::uint8_t* out, std::size_t n) { return file.Read(out, n); }, file.Size(), {});
    // Dates are set even when a later step refuses the file, as long as it could be read to its
    // end.
    if (FailedStep != LoadStep::Read) {
        SetDates(lastWrite);
    }
    return result;
}

void TFile::SetDates(std::time_t lastWrite)
{
    struct tm local {};
    // A time that cannot be converted leaves both date texts as they were.
    if (::localtime_r(&lastWrite, &local) == nullptr) {
        return;
    }
    char ymd[64];
    char mdy[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::snprintf(ymd, sizeof ymd, "%04d/%02d/%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
    std::snprintf(mdy, sizeof mdy, "%02d/%02d/%04d %02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                  local.tm_hour, local.tm_min);
    FileDateYMD = ymd;
    FileDateMDY = mdy;
}

// Loads text already in memory, with path serving only for the names and the extension rules. The
// file dates are not touched.
int TFile::LoadBytes(const std::string& path, ByteBuffer bytes, const LoadRules& rules)
{
    SetNames(path);
    FailedStep = LoadStep::None;
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return Fail(LoadStep::Read, kLoadNoMemory);
    }
    std::size_t taken = 0;
    const auto source = [&bytes, &taken](std::uint8_t* out, std::size_t n) {
        // Never hands out more than is left, and answers 0 once all of it is taken.
        n = std::min(n, bytes.size() - taken);
        if (n > 0) {
            std::memcpy(out, bytes.data() + taken, n);
        }
        taken += n;
        return static_cast<std::ptrdiff_t>(n);
    };
    return LoadText(source, bytes.size(), rules);
}

// The file is read to its end before any verdict on its text, so a file that cannot be
// read completely is always 200, whatever its name or contents.
int TFile::LoadText(const TextSource& source, std::uint64_t size, const LoadRules& rules)
{
    FailedStep = LoadStep::None;
    // PrepareText may lower the case of this copy; FileName takes it over only after the text was
    // read completely.
    std::string name = FileName;
    std::string key;
    const bool accepted = PrepareText(rules, name, key);
    FormatCounts counts;
    BinaryRecords binary;
    // A data byte takes two digits in the text, so the text size is ample room for the binary
    // form. A failed allocation is not reported here but after the format check, so a bad format
    // takes precedence over lack of memory.
    if (accepted && Binary.Allocate(static_cast<std::size_t>(size))) {
        binary.bytes = Binary.data();
    }
    bool read = false;
    try {
        // A refused extension still reads the source to its end, because a read error outranks a
        // bad extension.
        read = accepted ? ScanText(source, key, rules.LenientDetect, counts, binary) : SkipText(source);
    } catch (const std::bad_alloc&) {
        Binary.Free();
        return Fail(LoadStep::Read, kLoadNoMemory);
    }
    if (!read) {
        Binary.Free();
        return Fail(LoadStep::Read, kLoadFileError);
    }
    FileSize = static_cast<std::uint32_t>(size);
    FileName = name;
    if (!accepted) {
        return Fail(LoadStep::Prepare, kLoadBadExtension);
    }
    TextLength = FileSize;
    if (!DetectFormat(counts)) {
        Binary.Free();
        return Fail(LoadStep::Detect, kLoadBadFormat);
    }
    if (!Binary.held()) {
        return Fail(LoadStep::HexToBinary, kLoadNoMemory);
    }
    // S1 text is recognised as well formed and then turned down with a code of its own, apart from
    // the one for a bad format.
    if (FormatCode != kFormatS2 && FormatCode != kFormatS3) {
        Binary.Free();
        return Fail(LoadStep::Detect, kLoadS1Format);
    }
    if (binary.failed) {
        return Fail(LoadStep::HexToBinary, kLoadBadFormat);
    }
    BinaryLength = static_cast<std::uint32_t>(binary.length);
    BinaryCount = binary.count;
    // Lowers only the used length; the memory taken for the text size stays allocated.
    Binary.Shrink(binary.length);
    // S2 records carry 3 address bytes and S3 records 4.
    return ConvertRecords(FormatCode == kFormatS2 ? 3 : 4);
}

int TFile::ConvertRecords(unsigned addressLength)
{
    // Moved on before each stage, so that the handler below can name the stage in which memory ran
    // out.
    LoadStep step = LoadStep::Reblock;
    try {
        if (!Reblock(addressLength)) {
            return Fail(step, kLoadBadFormat);
        }
        step = LoadStep::Index;
        if (!IndexRecords()) {
            return Fail(step, kLoadBadFormat);
        }
        step = LoadStep::Header;
        if (!ReadHeader(addressLength)) {
            return Fail(step, kLoadBadFormat);
        }
        step = LoadStep::InfoRecords;
        if (!ReadInfoRecords(addressLength)) {
            return Fail(step, kLoadBadFormat);
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure inside a step is a failure of that step.
        return Fail(step, kLoadBadFormat);
    }
    return kLoadOk;
}

// Answers whether the file may be loaded, and fills key only for a "mox" extension. Only the first
// three letters count, in either case, so "MOT" and "mot2" both pass as plain text.
bool TFile::PrepareText(const LoadRules& rules, std::string& name, std::string& key) const
{
    if (rules.AnyExtension) {
        return true;
    }
    if (FileExt.size() < 3) {
        return false;
    }
    const std::string head = Lower(FileExt.substr(0, 3));
    if (head == "mot") {
        return true;
    }
    if (head != "mox") {
        return false;
    }
    // The key is made from the lowered name, so the case of the file name does not change it.
    name = Lower(name);
    return MakeMoxKey(KeyPrefix, name, key);
}

// Accepts one kind of data record with exactly one terminator of the matching kind: S1 with S9, S2
// with S8, S3 with S7. Many S3 records and one S7 give kFormatS3; a single S2 among them gives
// kFormatNone.
bool TFile::DetectFormat(const FormatCounts& counts)
{
    if (counts.refused) {
        return false;
    }
    const auto& c = counts.ofType;
    if (c[1] > 0 && c[2] == 0 && c[3] == 0 && c[7] == 0 && c[8] == 0 && c[9] == 1) {
        FormatCode = kFormatS1;
    } else if (c[2] > 0 && c[1] == 0 && c[3] == 0 && c[7] == 0 && c[9] == 0 && c[8] == 1) {
        FormatCode = kFormatS2;
    } else if (c[3] > 0 && c[1] == 0 && c[2] == 0 && c[8] == 0 && c[9] == 0 && c[7] == 1) {
        FormatCode = kFormatS3;
    } else {
        FormatCode = kFormatNone;
    }
    // The terminator must also be the last record. FormatCode keeps the kind found even when this
    // fails.
    return FormatCode != kFormatNone && counts.lastIsTerminator;
}

// Walks Records from front to back and notes where each record starts. Any malformed record ends
// the walk with false.
bool TFile::IndexRecords()
{
    Index.clear();
    Index.reserve(RecordCount);
    const std::uint8_t* p = Records.data();
    const std::uint8_t* const end = p + RecordsLength;
    while (p < end) {
        // The size test comes first, so the type and count bytes are read only when they lie
        // inside the buffer.
        if (end - p < 3 || p[0] != 'S' || AddressLength(p[1]) == 0) {
            return false;
        }
        // The count leaves out 'S', the type and itself: a count of 37 makes a record of 40 bytes.
        const std::uint32_t length = p[2] + 3u;
        if (static_cast<std::size_t>(end - p) < length || p[2] < AddressLength(p[1]) + 1) {
            return false;
        }
        // The sum runs from the count byte up to the byte before the checksum; for 40 bytes that
        // is 37 bytes from offset 2, checked against offset 39.
        if (ChecksumOf(p + 2, length - 3) != p[length - 1]) {
            return false;
        }
        // The entry points into Records, so that buffer must not be moved or freed while the index
        // is in use.
        Index.push_back({p, length});
        p += length;
    }
    return Index.size() == RecordCount;
}

} // namespace qv
