#include "engine/image/srecord_scan.h"

#include <cstring>
#include <optional>
#include <vector>

#include "engine/image/hex_digits.h"
#include "engine/image/mox_scramble.h"

namespace qv {

namespace {

// The longest record text: 'S', the type, two count digits and 255 bytes in hex.
constexpr std::size_t kLongestRecord = 4 + 2 * 255;
constexpr std::size_t kPiece = 64 * 1024;

// Position of the next 'S' or 's' at or after `from`, or n. Records are a few dozen characters
// apart, so eight bytes are tested at a time.
std::size_t FindRecordStart(const std::uint8_t* t, std::size_t from, std::size_t n)
{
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

// A piece of the text at a time, descrambled as it arrives.
class TextWindow {
public:
    TextWindow(const TextSource& source, const std::string& key) : source_(source), bytes_(kPiece + kLongestRecord)
    {
        if (!key.empty()) {
            descrambler_.emplace(key);
        }
    }

    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return size_; }
    bool AtEnd() const { return end_; }

    // Keeps the bytes from `at` on (`at` becomes 0) and reads until the window is full or
    // the text ends, unless `want` bytes from `at` are already held. False on a read failure.
    bool Hold(std::size_t& at, std::size_t want)
    {
        if (size_ - at >= want || end_) {
            return true;
        }
        std::memmove(bytes_.data(), bytes_.data() + at, size_ - at);
        size_ -= at;
        at = 0;
        while (size_ < bytes_.size() && !end_) {
            const std::ptrdiff_t n = source_(bytes_.data() + size_, bytes_.size() - size_);
            if (n < 0) {
                return false;
            }
            end_ = n == 0;
            if (descrambler_) {
                descrambler_->Next(bytes_.data() + size_, static_cast<std::size_t>(n));
            }
            size_ += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    const TextSource& source_;
    std::vector<std::uint8_t> bytes_;
    std::size_t size_ = 0;
    bool end_ = false;
    std::optional<MoxDescrambler> descrambler_;
};

// Counts a record by its type digit; false when the digit opens no record.
bool CountRecord(std::uint8_t type, FormatCounts& counts)
{
    switch (type) {
    case '1':
    case '2':
    case '3':
    case '7':
    case '8':
    case '9':
        ++counts.ofType[type - '0'];
        counts.lastIsTerminator = type >= '7';
        return true;
    default: return false;
    }
}

// Decodes `count` bytes from 2 x count hex digits; the last byte is the checksum: the one's
// complement of the 8-bit sum of the count and the bytes before it.
bool DecodeChecked(const std::uint8_t* hex, int count, std::uint8_t* bytes)
{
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
    const std::uint8_t checksum = bytes[count - 1];
    sum -= checksum;
    return static_cast<std::uint8_t>(~sum) == checksum;
}

// Appends the record whose text starts at `s` ('S', type, count, address, data, checksum)
// as a binary record; answers the characters it used, 0 when the record is not good.
std::size_t ConvertRecord(const std::uint8_t* s, std::size_t available, unsigned addressLength, BinaryRecords& out)
{
    if (available < 4) {
        return 0;
    }
    const int count = HexToByte(s[2], s[3]);
    if (count < 0 || static_cast<unsigned>(count) < addressLength + 1) {
        return 0;
    }
    const std::size_t digits = 2 * static_cast<std::size_t>(count);
    if (available - 4 < digits) {
        return 0;
    }
    std::uint8_t* record = out.bytes + out.length;
    if (!DecodeChecked(s + 4, count, record + 3)) {
        return 0;
    }
    record[0] = 'S';
    record[1] = s[1];
    record[2] = static_cast<std::uint8_t>(count);
    out.length += 3 + static_cast<std::size_t>(count);
    ++out.count;
    return 4 + digits;
}

} // namespace

unsigned AddressLength(std::uint8_t type)
{
    switch (type) {
    case '2':
    case '8': return 3;
    case '3':
    case '7': return 4;
    default: return 0;
    }
}

bool ScanText(const TextSource& source, const std::string& key, bool lenient, FormatCounts& counts,
              BinaryRecords& binary)
{
    TextWindow text(source, key);
    std::size_t i = 0;
    for (;;) {
        i = FindRecordStart(text.data(), i, text.size());
        if (i == text.size()) {
            if (text.AtEnd()) {
                return true;
            }
            if (!text.Hold(i, 1)) {
                return false;
            }
            continue;
        }
        // A whole record (or the rest of the text) from its 'S' on.
        if (!text.Hold(i, kLongestRecord)) {
            return false;
        }
        const std::uint8_t* s = text.data() + i;
        const std::size_t available = text.size() - i;
        if (available < 2) { // the text ends in 'S'
            counts.refused = !lenient;
            return true;
        }
        if (!CountRecord(s[1], counts)) {
            if (!lenient) {
                counts.refused = true;
                return SkipText(source);
            }
            ++i;
            continue;
        }
        const unsigned addressLength = AddressLength(s[1]);
        if (addressLength != 0 && binary.bytes != nullptr && !binary.failed) {
            if (const std::size_t used = ConvertRecord(s, available, addressLength, binary); used != 0) {
                i += used;
                continue;
            }
            binary.failed = true;
        }
        i += 2;
    }
}

bool SkipText(const TextSource& source)
{
    std::vector<std::uint8_t> sink(kPiece);
    for (;;) {
        const std::ptrdiff_t n = source(sink.data(), sink.size());
        if (n <= 0) {
            return n == 0;
        }
    }
}

} // namespace qv
