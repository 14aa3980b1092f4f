#pragma once
// TFile: the in-memory image of one firmware file (S-record text, plain or scrambled),
// re-blocked into records of at most 250 data bytes, with its header and information
// records and, on demand, the block list for the block protocol. The text is read and
// converted a piece at a time and the re-blocking works in the converted records' buffer,
// so a load holds about one copy of the firmware.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/image/byte_buffer.h"
#include "engine/image/srecord_scan.h"

namespace qv {

// Results of TFile::LoadFile.
enum : int {
    kLoadOk = 0,
    kLoadFileError = 200,    // missing, not a regular file, unreadable or read short
    kLoadBadExtension = 201, // not .mot / .mox, or a scrambled file whose name does not end in 'x'
    kLoadBadFormat = 202,    // not an acceptable S-record file
    kLoadS1Format = 203,     // S1/S9 file: cannot be written
    kLoadNoMemory = 1002,
};

enum : std::uint32_t { kFormatNone = 0, kFormatS1 = 19, kFormatS2 = 28, kFormatS3 = 37 };

// Address of the information records (0x00BFFF00 in 32-bit files).
inline constexpr std::uint32_t kInfoRecordAddress = 0xBFFF00;
inline constexpr std::uint32_t kMaxRecordData = 250;
inline constexpr std::uint32_t kMaxCheckEntries = 100;
inline constexpr std::uint32_t kCheckEntrySize = 3;

// The step of LoadFile that failed; the S-record conversion maps it to its messages.
enum class LoadStep {
    None,
    Read,
    Prepare,
    Detect,
    HexToBinary,
    Reblock,
    Index,
    Header,
    InfoRecords,
};

// What the S-record conversion relaxes: any extension (no descrambling) and a format
// detection that ignores 'S' followed by anything but a record type of interest.
struct LoadRules {
    bool AnyExtension = false;
    bool LenientDetect = false;
};

// One entry of the record index: the record's 'S' and its length (count + 3).
struct RecordRef {
    const std::uint8_t* Record = nullptr;
    std::uint32_t Length = 0;
};

// One block of a block transfer.
struct TBlockInfo {
    std::array<std::uint8_t, 16> BlockHeader{};
    std::uint32_t HeaderLength = 16;
    const std::uint8_t* BlockData = nullptr;
    std::uint32_t BlockLength = 0;
};

// The 5-character key prefix of scrambled files this build was made with.
std::string DefaultMoxKeyPrefix();

class TFile {
public:
    TFile();
    ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    int LoadFile(const std::string& path);
    // The steps after reading: used by LoadFile, the S-record conversion and tests.
    int LoadBytes(const std::string& path, ByteBuffer bytes, const LoadRules& rules = {});

    static std::uint32_t GetDataLength(const std::uint8_t* record);
    static std::uint32_t GetAddress(const std::uint8_t* record);
    static const std::uint8_t* GetData(const std::uint8_t* record);

    // Cuts the data records into blocks that never cross a multiple of blockSize; the list
    // always ends with the terminator's own zero-length 'Z' block. False on a block size of 0
    // or when memory runs out. May be called again; the previous list is replaced.
    bool MakeBlockList(std::uint32_t blockSize);
    void MakeBlockHeader(std::uint32_t block, std::uint32_t address, const std::uint8_t* data, std::uint32_t length);

    bool ReadHeader24();
    bool ReadHeader32();
    bool ReadInfoRecords24();
    bool ReadInfoRecords32();

    void FreeBuffers();

    std::span<const std::uint8_t> RecordBytes(std::uint32_t i) const { return {Index[i].Record, Index[i].Length}; }

    std::string FilePath;
    std::string FileName;
    std::string FileExt;
    std::string FileDateYMD;
    std::string FileDateMDY;
    std::uint32_t FormatCode = 0;
    std::uint32_t FileSize = 0;
    std::uint32_t TextLength = 0;
    ByteBuffer Binary;
    std::uint32_t BinaryLength = 0;
    std::uint32_t BinaryCount = 0;
    ByteBuffer Records;
    std::uint32_t RecordsLength = 0;
    std::uint32_t RecordCount = 0;
    std::vector<RecordRef> Index;
    ByteBuffer Data;
    std::uint32_t DataLength = 0;
    std::uint32_t RegionCount = 0;
    std::vector<TBlockInfo> Blocks;
    std::uint32_t BlockBytes = 0;
    std::uint32_t BlockCount = 0;
    std::uint8_t HeaderID = 0;
    std::string Title;
    std::uint32_t DataStart = 0;
    char FileType = 'N';
    std::uint8_t VerID = 0;
    std::string VerStr;
    std::string PtrName;
    std::uint32_t HasInfo06 = 0;
    std::uint32_t TrueMain = 0;
    std::uint32_t CheckCount = 0;
    std::vector<std::uint8_t> CheckEntries;

    // Key prefix for ".mox" files; the build's constant unless a test sets another.
    std::string KeyPrefix;
    // The step that made the last load fail (None after success).
    LoadStep FailedStep = LoadStep::None;

private:
    void SetNames(const std::string& path);
    void SetDates(std::time_t lastWrite);
    // Reads the text of `size` bytes from `source` and converts it: every step up to the
    // binary records, then ConvertRecords.
    int LoadText(const TextSource& source, std::uint64_t size, const LoadRules& rules);
    // Whether the name allows the text; the key of a scrambled file and the name it keeps.
    bool PrepareText(const LoadRules& rules, std::string& name, std::string& key) const;
    bool DetectFormat(const FormatCounts& counts);
    int ConvertRecords(unsigned addressLength);
    bool Reblock(unsigned addressLength);
    bool IndexRecords();
    bool ReadHeader(unsigned addressLength);
    bool ReadInfoRecords(unsigned addressLength);
    // One information record's data (tag, guards, contents); false when it is too short.
    bool TakeInfoRecord(const std::uint8_t* d, std::uint32_t length);
    int Fail(LoadStep step, int result);
};

} // namespace qv
