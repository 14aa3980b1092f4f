#pragma once
// The simulated printer's flash: sparse sectors, erased to 0xFF. Programming
// can only clear bits, as on a NOR part; a byte needing a 0 -> 1 change is an
// overwrite error until its sector is erased again.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sim {

struct FlashRange {
    std::uint32_t start = 0;
    std::uint32_t end = 0; // one past the last byte
};

class FlashImage {
public:
    explicit FlashImage(std::vector<FlashRange> ranges = {{0x000000, 0x800000}}, std::uint32_t sectorSize = 0x1000);

    // True when [address, address + length) lies inside one flash range.
    bool InRange(std::uint64_t address, std::uint64_t length) const;
    std::uint32_t SectorSize() const { return sectorSize_; }
    std::uint32_t SectorOf(std::uint32_t address) const { return address - address % sectorSize_; }

    std::uint8_t At(std::uint32_t address) const;
    std::vector<std::uint8_t> Read(std::uint32_t address, std::uint32_t length) const;
    bool IsProgrammed(std::uint32_t address) const;

    void EraseSector(std::uint32_t sectorBase);
    // True when every byte can take its value without an erase.
    bool CanProgram(std::uint32_t address, const std::uint8_t* data, std::size_t n) const;
    // Programs (old AND new) and marks the bytes as written.
    void Program(std::uint32_t address, const std::uint8_t* data, std::size_t n);
    // Puts bytes in place as they are (a test's pre-loaded firmware).
    void Load(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    void Clear() { sectors_.clear(); }

    // Written bytes as runs of consecutive addresses.
    std::map<std::uint32_t, std::vector<std::uint8_t>> Regions() const;
    // Written bytes one by one, by address.
    std::map<std::uint32_t, std::uint8_t> Bytes() const;
    std::size_t WrittenCount() const;

    // Writes the written bytes as an S-record text (S2/S8 or S3/S7), CR LF lines.
    std::string ToSRecords() const;

private:
    struct Sector {
        std::vector<std::uint8_t> data;
        std::vector<bool> written;
    };
    Sector& Touch(std::uint32_t sectorBase);

    std::vector<FlashRange> ranges_;
    std::uint32_t sectorSize_;
    std::map<std::uint32_t, Sector> sectors_;
};

} // namespace sim
