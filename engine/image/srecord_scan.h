#pragma once
// One pass over S-record text that arrives a piece at a time: the format detection counts
// every record while the records of the two S2/S3 families are converted to binary records
// on the way, so a file's text is never held whole. When the detection accepts the text,
// every record it counted belongs to the detected format, so the conversion is the one of
// that format alone.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// Number of address bytes of a record type digit: 3 for S2 and S8, 4 for S3 and S7, else 0.
unsigned AddressLength(std::uint8_t type);

// Where the text comes from: copies up to n next bytes into `out` and answers how many,
// 0 at the end, -1 when a read failed.
using TextSource = std::function<std::ptrdiff_t(std::uint8_t* out, std::size_t n)>;

// What the detection saw.
struct FormatCounts {
    std::uint32_t ofType[10] = {};
    bool lastIsTerminator = false;
    bool refused = false; // an 'S' that opens no record (or ends the text) where that is not allowed
};

// The binary records made on the way; `bytes` has room for as many bytes as the text has,
// or is null to detect only. Conversion stops at the first bad record (`failed`).
struct BinaryRecords {
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    std::uint32_t count = 0;
    bool failed = false;
};

// Reads the whole text, descrambled with `key` unless it is empty. `lenient`: an 'S'
// followed by anything but a record type is skipped instead of refused. False when a
// read failed; the text is then read no further.
bool ScanText(const TextSource& source, const std::string& key, bool lenient, FormatCounts& counts,
              BinaryRecords& binary);

// Reads the rest of the text for nothing but its read failures; false on one.
bool SkipText(const TextSource& source);

} // namespace qv
