#include "firmware_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "file_bytes.h"
#include "hex_digits.h"
#include "mox_scramble.h"

#ifndef QV_MOX_KEY_PREFIX
#define QV_MOX_KEY_PREFIX "QvRbK"
#endif

namespace qv {

static_assert(sizeof(QV_MOX_KEY_PREFIX) == 6, "the key prefix has five characters");

std::string DefaultMoxKeyPrefix() { return QV_MOX_KEY_PREFIX; }

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Number of address bytes of a record type digit; 0 for anything else.
unsigned AddressLength(std::uint8_t type) {
    switch (type) {
    case '2':
    case '8':
        return 3;
    case '3':
    case '7':
        return 4;
    default:
        return 0;
    }
}

// Position of the next 'S' or 's' at or after `from`, or n. Records are a few dozen characters
// apart, so eight bytes are tested at a time.
std::size_t FindRecordStart(const std::uint8_t* t, std::size_t from, std::size_t n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    constexpr std::uint64_t kLowerS = 0x7373737373737373ull; // 's'; 'S' | 0x20 is 's' too
    std::size_t i = from;
    while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, t + i, 8);
        const std::uint64_t x = (w | 0x2020202020202020ull) ^ kLowerS;
        if (((x - kOnes) & ~x & kHighs) != 0) {
            break;
        }
        i += 8;
    }
    for (; i < n; ++i) {
        if ((t[i] | 0x20) == 's') {
            return i;
        }
    }
    return n;
}

} // namespace

TFile::TFile() : KeyPrefix(DefaultMoxKeyPrefix()) {}

TFile::~TFile() { FreeBuffers(); }

void TFile::FreeBuffers() {
    RawData.Free();
    Text.Free();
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

int TFile::Fail(LoadStep step, int result) {
    FailedStep = step;
    return result;
}

std::uint32_t TFile::GetDataLength(const std::uint8_t* record) {
    const unsigned a = AddressLength(record[1]);
    if (record[0] != 'S' || a == 0 || record[2] < a + 1) {
        return 0;
    }
    return record[2] - a - 1;
}

std::uint32_t TFile::GetAddress(const std::uint8_t* record) {
    const unsigned a = AddressLength(record[1]);
    if (record[0] != 'S' || a == 0) {
        return 0;
    }
    std::uint32_t v = 0;
    for (unsigned i = 0; i < a; ++i) {
        v = v << 8 | record[3 + i];
    }
    return v;
}

const std::uint8_t* TFile::GetData(const std::uint8_t* record) {
    const unsigned a = AddressLength(record[1]);
    if (record[0] != 'S' || a == 0) {
        return nullptr;
    }
    return record + 3 + a;
}

void TFile::SetNames(const std::string& path) {
    FilePath = path;
    // The name is what follows the last separator; the extension comes from the name, so a
    // '.' in a folder name never counts. A leading '.' (hidden file) is no extension.
    std::size_t sep = path.size();
    while (sep > 0 && !IsSeparator(path[sep - 1])) {
        --sep;
    }
    FileName = path.substr(sep);
    const std::size_t dot = FileName.rfind('.');
    FileExt = (dot == std::string::npos || dot == 0) ? std::string() : FileName.substr(dot + 1);
}

int TFile::LoadFile(const std::string& path) {
    SetNames(path);
    ByteBuffer bytes;
    std::time_t mtime = 0;
    switch (ReadFileBytes(path, bytes, &mtime)) {
    case ReadResult::Ok:
        break;
    case ReadResult::NoMemory:
        return Fail(LoadStep::Read, kLoadNoMemory);
    default:
        return Fail(LoadStep::Read, kLoadFileError);
    }
    struct tm local {};
    if (::localtime_r(&mtime, &local) != nullptr) {
        char ymd[64];
        char mdy[64];
        std::snprintf(ymd, sizeof ymd, "%04d/%02d/%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min);
        std::snprintf(mdy, sizeof mdy, "%02d/%02d/%04d %02d:%02d", local.tm_mon + 1, local.tm_mday,
                      local.tm_year + 1900, local.tm_hour, local.tm_min);
        FileDateYMD = ymd;
        FileDateMDY = mdy;
    }
    return LoadBytes(path, std::move(bytes));
}

int TFile::LoadBytes(const std::string& path, ByteBuffer bytes, const TLoadRules& rules) {
    SetNames(path);
    FailedStep = LoadStep::None;

    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return Fail(LoadStep::Read, kLoadNoMemory);
    }
    RawData = std::move(bytes);
    FileSize = static_cast<std::uint32_t>(RawData.size());

    if (!PrepareText(rules)) {
        return Fail(LoadStep::Prepare, kLoadBadExtension);
    }
    if (!DetectFormat(rules.LenientDetect)) {
        return Fail(LoadStep::Detect, kLoadBadFormat);
    }
    if (!Binary.Allocate(TextLength)) {
        return Fail(LoadStep::HexToBinary, kLoadNoMemory);
    }
    unsigned addressLength = 0;
    if (FormatCode == kFormatS2) {
        addressLength = 3;
    } else if (FormatCode == kFormatS3) {
        addressLength = 4;
    } else {
        Binary.Free();
        return Fail(LoadStep::Detect, kLoadS1Format);
    }
    LoadStep step = LoadStep::HexToBinary;
    try {
        if (!HexToBinary()) {
            return Fail(step, kLoadBadFormat);
        }
        step = LoadStep::Reblock;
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

bool TFile::PrepareText(const TLoadRules& rules) {
    if (!rules.AnyExtension) {
        if (FileExt.size() < 3) {
            return false;
        }
        std::string head = FileExt.substr(0, 3);
        for (char& c : head) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        if (head == "mox") {
            for (char& c : FileName) {
                if (c >= 'A' && c <= 'Z') {
                    c = static_cast<char>(c - 'A' + 'a');
                }
            }
            std::string key;
            if (!MakeMoxKey(KeyPrefix, FileName, key)) {
                return false;
            }
            DescrambleMox(RawData.data(), RawData.size(), key);
        } else if (head != "mot") {
            return false;
        }
    }
    Text = std::move(RawData);
    TextLength = static_cast<std::uint32_t>(Text.size());
    return true;
}

bool TFile::DetectFormat(bool lenient) {
    const std::uint8_t* t = Text.data();
    const std::size_t n = TextLength;
    std::uint32_t counts[10] = {};
    bool lastIsTerminator = false;
    for (std::size_t i = FindRecordStart(t, 0, n); i < n; i = FindRecordStart(t, i + 1, n)) {
        if (i + 1 >= n) {
            if (lenient) {
                break;
            }
            return false;
        }
        const std::uint8_t d = t[i + 1];
        switch (d) {
        case '1':
        case '2':
        case '3':
            ++counts[d - '0'];
            lastIsTerminator = false;
            ++i;
            break;
        case '7':
        case '8':
        case '9':
            ++counts[d - '0'];
            lastIsTerminator = true;
            ++i;
            break;
        default:
            if (!lenient) {
                return false;
            }
            break;
        }
    }
    const auto& c = counts;
    if (c[1] > 0 && c[2] == 0 && c[3] == 0 && c[7] == 0 && c[8] == 0 && c[9] == 1) {
        FormatCode = kFormatS1;
    } else if (c[2] > 0 && c[1] == 0 && c[3] == 0 && c[7] == 0 && c[9] == 0 && c[8] == 1) {
        FormatCode = kFormatS2;
    } else if (c[3] > 0 && c[1] == 0 && c[2] == 0 && c[8] == 0 && c[9] == 0 && c[7] == 1) {
        FormatCode = kFormatS3;
    } else {
        FormatCode = kFormatNone;
    }
    return FormatCode != kFormatNone && lastIsTerminator;
}

bool TFile::HexToBinary() {
    const std::uint8_t dataType = FormatCode == kFormatS2 ? '2' : '3';
    const std::uint8_t termType = FormatCode == kFormatS2 ? '8' : '7';
    const unsigned addressLength = FormatCode == kFormatS2 ? 3 : 4;
    const std::uint8_t* t = Text.data();
    const std::size_t n = TextLength;
    std::uint8_t* out = Binary.data();
    std::size_t pos = 0;
    std::uint32_t records = 0;
    std::size_t i = 0;
    while (i < n) {
        i = FindRecordStart(t, i, n);
        if (i + 1 >= n) {
            break;
        }
        if (t[i + 1] != dataType && t[i + 1] != termType) {
            ++i;
            continue;
        }
        if (n - i < 4) {
            return false;
        }
        const int count = HexToByte(t[i + 2], t[i + 3]);
        if (count < 0 || static_cast<unsigned>(count) < addressLength + 1) {
            return false;
        }
        if (n - i - 4 < 2 * static_cast<std::size_t>(count)) {
            return false;
        }
        out[pos] = 'S';
        out[pos + 1] = t[i + 1];
        out[pos + 2] = static_cast<std::uint8_t>(count);
        std::uint8_t* bytes = out + pos + 3;
        const std::uint8_t* hex = t + i + 4;
        int bad = 0;
        unsigned sum = static_cast<unsigned>(count);
        for (int k = 0; k < count; ++k) {
            const int hi = detail::kHexTable[hex[2 * k]];
            const int lo = detail::kHexTable[hex[2 * k + 1]];
            bad |= hi | lo;
            const auto b = static_cast<std::uint8_t>(((hi & 0x0F) << 4) | (lo & 0x0F));
            bytes[k] = b;
            sum += b;
        }
        if (bad < 0) {
            return false;
        }
        // sum includes the checksum itself; the record is good when count..data sum to ~checksum.
        const std::uint8_t checksum = bytes[count - 1];
        sum -= checksum;
        if (static_cast<std::uint8_t>(~sum) != checksum) {
            return false;
        }
        pos += 3 + static_cast<std::size_t>(count);
        ++records;
        i += 4 + 2 * static_cast<std::size_t>(count);
    }
    BinaryLength = static_cast<std::uint32_t>(pos);
    BinaryCount = records;
    Binary.Shrink(pos);
    return true;
}

bool TFile::IndexRecords() {
    Index.clear();
    Index.reserve(RecordCount);
    const std::uint8_t* p = Records.data();
    const std::uint8_t* const end = p + RecordsLength;
    while (p < end) {
        if (end - p < 3 || p[0] != 'S' || AddressLength(p[1]) == 0) {
            return false;
        }
        const std::uint32_t length = p[2] + 3u;
        if (static_cast<std::size_t>(end - p) < length || p[2] < AddressLength(p[1]) + 1) {
            return false;
        }
        if (ChecksumOf(p + 2, length - 3) != p[length - 1]) {
            return false;
        }
        Index.push_back({p, length});
        p += length;
    }
    return Index.size() == RecordCount;
}

} // namespace qv
