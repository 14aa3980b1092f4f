/*
 * Turns the records of a loaded image into the list of blocks, each with its 16-byte header.
 * MakeBlockList packs the record data into one buffer, notes each run of consecutive addresses as
 * a region, counts the blocks and then cuts the regions into them. The count has to be final
 * before the first header is made, because a header is marked as the last one by comparing its
 * number with BlockCount. Blocks point into Data instead of owning bytes, so the list holds only
 * while Data stays unchanged.
 */
#include "engine/image/block_list.h"

#include <cstring>
#include <new>

#include "engine/image/crc32.h"
#include "engine/image/hex_digits.h"

namespace qv {

namespace {

void PutBE32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// 64-bit fields let start + length pass 4 GiB without wrapping when it is compared with the next
// address.
struct Region {
    std::uint64_t start;
    std::uint64_t length;
    std::uint64_t offset; // into Data
};

// Must agree with the cuts CutRegion makes. With b = 0x10000, start 0xFFF0 and length 0x30, room
// is 0x10 and rest 0x20, so the answer is 2. A region of length zero still counts as one block. b
// must not be zero.
std::uint64_t BlocksOf(const Region& r, std::uint64_t b)
{
    const std::uint64_t room = b - r.start % b;
    if (r.length <= room) {
        return 1;
    }
    const std::uint64_t rest = r.length - room;
    return 1 + rest / b + (rest % b != 0 ? 1 : 0);
}

// Copies the data of the data records into `out`, one region per run of
// consecutive addresses. The terminator always closes the list with a
// zero-length region of its own, so the last data block is never the one the
// printer ends on without taking its data. Sets the image's DataLength.
std::vector<Region> GatherRegions(TFile& f, std::uint8_t* out)
{
    std::vector<Region> regions;
    // The worst case is one region per data record plus the one for the terminator, which is
    // exactly this number.
    regions.reserve(f.RecordCount - f.DataStart);
    std::uint64_t filled = 0;
    for (std::uint32_t i = f.DataStart; i + 1 < f.RecordCount; ++i) {
        const std::uint8_t* record = f.Index[i].Record;
        const std::uint64_t address = TFile::GetAddress(record);
        const std::uint32_t length = TFile::GetDataLength(record);
        std::memcpy(out + filled, TFile::GetData(record), length);
        // A gap, a step backwards or an overlap starts a new region; only an exact continuation
        // extends the current one.
        if (regions.empty() || regions.back().start + regions.back().length != address) {
            regions.push_back({address, 0, filled});
        }
        regions.back().length += length;
        filled += length;
    }
    regions.push_back({TFile::GetAddress(f.Index[f.RecordCount - 1].Record), 0, filled});
    f.DataLength = static_cast<std::uint32_t>(filled);
    return regions;
}

// Cuts one region into blocks that never cross a multiple of the block size.
void CutRegion(TFile& f, const Region& r, std::uint64_t b, const std::uint8_t* base, std::uint32_t& next)
{
    // Bytes up to the next multiple of the block size; a start already on a multiple has a whole
    // block of room.
    const std::uint64_t room = b - r.start % b;
    // Also takes the zero-length terminator region, which becomes one block without data.
    if (r.length <= room) {
        f.MakeBlockHeader(next++, static_cast<std::uint32_t>(r.start), base, static_cast<std::uint32_t>(r.length));
        return;
    }
    f.MakeBlockHeader(next++, static_cast<std::uint32_t>(r.start), base, static_cast<std::uint32_t>(room));
    std::uint64_t offset = room;
    // From here each block starts on a multiple of b, so whole blocks can be cut until less than b
    // is left.
    while (r.length - offset >= b) {
        f.MakeBlockHeader(next++, static_cast<std::uint32_t>(r.start + offset), base + offset,
                          static_cast<std::uint32_t>(b));
        offset += b;
    }
    if (offset < r.length) {
        f.MakeBlockHeader(next++, static_cast<std::uint32_t>(r.start + offset), base + offset,
                          static_cast<std::uint32_t>(r.length - offset));
    }
}

} // namespace

std::array<std::uint8_t, 16> FillBlockHeader(bool last, std::uint32_t address, std::uint32_t length, std::uint32_t crc)
{
    std::array<std::uint8_t, 16> h{};
    h[0] = 'S';
    h[1] = last ? 'Z' : 'A';
    h[2] = 0x0D;
    PutBE32(&h[3], address);
    PutBE32(&h[7], length);
    PutBE32(&h[11], crc);
    // Covers the 13 bytes from index 2 to 14; the two leading letters stay outside the sum.
    h[15] = ChecksumOf(&h[2], 13);
    return h;
}

void TFile::MakeBlockHeader(std::uint32_t block, std::uint32_t address, const std::uint8_t* data, std::uint32_t length)
{
    TBlockInfo& info = Blocks[block];
    // Zero is also what CalcCRC32 gives for no bytes, so an empty block needs no special treatment
    // by a reader.
    const std::uint32_t crc = length == 0 ? 0 : CalcCRC32(data, length);
    info.BlockHeader = FillBlockHeader(block + 1 >= BlockCount, address, length, crc);
    info.HeaderLength = kBlockHeaderLength;
    info.BlockData = data;
    info.BlockLength = length;
}

// Rebuilds the list from scratch for the given block size. False means there is no usable list: a
// zero block size, an index that does not match the records, a last record that is not S7 or S8,
// too many blocks or no memory.
bool TFile::MakeBlockList(std::uint32_t blockSize)
{
    Data.Free();
    Blocks.clear();
    DataLength = RegionCount = BlockBytes = BlockCount = 0;
    // GatherRegions subtracts DataStart from RecordCount and reads the last record, so at least
    // one record must stand at or after DataStart.
    if (blockSize == 0 || Index.size() != RecordCount || RecordCount < DataStart + 1 || DataStart == 0) {
        return false;
    }
    const std::uint8_t* terminator = Index[RecordCount - 1].Record;
    if (terminator[1] != '7' && terminator[1] != '8') {
        return false;
    }
    try {
        // RecordsLength also counts the type, count, address and checksum bytes, so the data alone
        // must fit and GatherRegions can copy without a bounds check.
        if (!Data.Allocate(RecordsLength)) {
            return false;
        }
        const std::vector<Region> regions = GatherRegions(*this, Data.data());
        RegionCount = static_cast<std::uint32_t>(regions.size());

        // Summed in 64 bits so that a tiny block size cannot wrap the total before it is compared
        // with the limit.
        std::uint64_t count = 0;
        for (const Region& r : regions) {
            count += BlocksOf(r, blockSize);
        }
        if (count > UINT32_MAX) {
            return false;
        }
        BlockCount = static_cast<std::uint32_t>(count);
        Blocks.resize(BlockCount);

        std::uint32_t next = 0;
        std::uint64_t placed = 0;
        for (const Region& r : regions) {
            CutRegion(*this, r, blockSize, Data.data() + r.offset, next);
            placed += r.length;
        }
        BlockBytes = static_cast<std::uint32_t>(placed);
        // Confirms that the counting pass and the cutting pass came to the same number of blocks.
        return next == BlockCount;
    } catch (const std::bad_alloc&) {
        Data.Free();
        Blocks.clear();
        BlockCount = 0;
        return false;
    }
}

} // namespace qv
