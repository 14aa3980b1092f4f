/*
 * Keeps only the sectors that have been written, in a map keyed by base address; an address
 * without an entry reads as erased. Program and Load create a sector through Touch on first use,
 * and EraseSector drops it whole. A flag beside each byte, set whatever the value, tells a
 * programmed 0xFF from a blank one, and the exports go by that flag. Program and Load check
 * neither ranges nor bits that need an erase; InRange and CanProgram answer those questions
 * separately.
 */
#include "sim/bootloader/flash_image.h"

#include <algorithm>

#include "sim/bootloader/srecord_line.h"

namespace sim {

// A sector size of 0 becomes 0x1000, since SectorOf takes a remainder by it.
FlashImage::FlashImage(std::vector<FlashRange> ranges, std::uint32_t sectorSize)
    : ranges_(std::move(ranges)), sectorSize_(sectorSize ? sectorSize : 0x1000)
{
}

// The sum is taken in 64 bits, so a span near the top of the 32-bit space does not wrap. Adjacent
// ranges are not joined: a span crossing from one into the next is refused.
bool FlashImage::InRange(std::uint64_t address, std::uint64_t length) const
{
    for (const FlashRange& r : ranges_)
        if (address >= r.start && address + length <= r.end)
            return true;
    return false;
}

FlashImage::Sector& FlashImage::Touch(std::uint32_t sectorBase)
{
    auto it = sectors_.find(sectorBase);
    if (it == sectors_.end()) {
        Sector s;
        s.data.assign(sectorSize_, 0xFF);
        s.written.assign(sectorSize_, false);
        it = sectors_.emplace(sectorBase, std::move(s)).first;
    }
    return it->second;
}

std::uint8_t FlashImage::At(std::uint32_t address) const
{
    auto it = sectors_.find(SectorOf(address));
    return it == sectors_.end() ? 0xFF : it->second.data[address - it->first];
}

bool FlashImage::IsProgrammed(std::uint32_t address) const
{
    auto it = sectors_.find(SectorOf(address));
    return it != sectors_.end() && it->second.written[address - it->first];
}

std::vector<std::uint8_t> FlashImage::Read(std::uint32_t address, std::uint32_t length) const
{
    std::vector<std::uint8_t> out(length);
    for (std::uint32_t i = 0; i < length; ++i)
        out[i] = At(address + i);
    return out;
}

void FlashImage::EraseSector(std::uint32_t sectorBase)
{
    sectors_.erase(SectorOf(sectorBase));
}

bool FlashImage::CanProgram(std::uint32_t address, const std::uint8_t* data, std::size_t n) const
{
    // A bit set in the new byte but clear in the old one fails: 0x0F over 0xF0 leaves 0x00, while
    // 0x30 over 0xF0 leaves 0x30 and passes.
    for (std::size_t i = 0; i < n; ++i)
        if ((At(address + std::uint32_t(i)) & data[i]) != data[i])
            return false;
    return true;
}

void FlashImage::Program(std::uint32_t address, const std::uint8_t* data, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t a = address + std::uint32_t(i);
        Sector& s = Touch(SectorOf(a));
        std::uint32_t off = a - SectorOf(a);
        s.data[off] &= data[i];
        s.written[off] = true;
    }
}

void FlashImage::Load(std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint32_t a = address + std::uint32_t(i);
        Sector& s = Touch(SectorOf(a));
        s.data[a - SectorOf(a)] = bytes[i];
        s.written[a - SectorOf(a)] = true;
    }
}

std::map<std::uint32_t, std::vector<std::uint8_t>> FlashImage::Regions() const
{
    std::map<std::uint32_t, std::vector<std::uint8_t>> out;
    bool open = false;
    std::uint32_t start = 0, next = 0;
    for (const auto& [base, s] : sectors_) {
        for (std::uint32_t i = 0; i < sectorSize_; ++i) {
            if (!s.written[i]) {
                open = false;
                continue;
            }
            std::uint32_t a = base + i;
            // An absent sector also ends a run: after 0x0FFF next is 0x1000, so a map going on at
            // 0x2000 starts a new run, while one going on at 0x1000 extends it.
            if (!open || a != next) {
                start = a;
                out[start];
                open = true;
            }
            out[start].push_back(s.data[i]);
            next = a + 1;
        }
    }
    return out;
}

std::map<std::uint32_t, std::uint8_t> FlashImage::Bytes() const
{
    std::map<std::uint32_t, std::uint8_t> out;
    for (const auto& [base, s] : sectors_)
        for (std::uint32_t i = 0; i < sectorSize_; ++i)
            if (s.written[i])
                out.emplace(base + i, s.data[i]);
    return out;
}

std::size_t FlashImage::WrittenCount() const
{
    std::size_t n = 0;
    for (const auto& [base, s] : sectors_)
        for (bool w : s.written)
            n += w ? 1 : 0;
    return n;
}

std::string FlashImage::ToSRecords() const
{
    auto regions = Regions();
    // The last run ends highest. An end of exactly 0x1000000 still fits S2's three address bytes,
    // as the last byte sits at 0xFFFFFF; one byte more switches every record to S3.
    bool wide = !regions.empty() && (regions.rbegin()->first + regions.rbegin()->second.size()) > 0x1000000u;
    std::string out;
    auto emit = [&](char type, std::uint32_t address, const std::uint8_t* data, std::size_t n) {
        out += SRecordLine(type, address, data, n) + "\r\n";
    };
    for (const auto& [start, bytes] : regions)
        for (std::size_t off = 0; off < bytes.size(); off += 32)
            emit(wide ? '3' : '2', start + std::uint32_t(off), bytes.data() + off,
                 std::min<std::size_t>(32, bytes.size() - off));
    emit(wide ? '7' : '8', 0, nullptr, 0);
    return out;
}

} // namespace sim
