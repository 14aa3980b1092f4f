/*
 * Loads S-record text through TFile::LoadFile, cuts it into blocks with MakeBlockList and checks
 * the result in two ways: against block lists written out by hand, and against rules that tie the
 * blocks to the loaded records. A list can only be made after a successful load, so the tests load
 * first and stop if that fails. The random layouts rely on the rules alone, since no expected list
 * exists for them. The header and CRC tests at the end pin exact bytes, which the rules take from
 * the same CRC code.
 */
#include "engine/image/block_list.h"

#include <random>

#include <gtest/gtest.h>

#include "engine/image/crc32.h"
#include "engine/image/firmware_image.h"
#include "engine/image/tests/srec_fixture.h"

namespace qv {
namespace {

using testing_support::Bytes;
using testing_support::SFile;
using testing_support::TempDir;

// Header fields are stored most significant byte first: the address at bytes 3 to 6, the length at
// 7 to 10 and the CRC at 11 to 14.
std::uint32_t BE32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A block reduced to what the tables spell out. The mark is header byte 1: 'A' for a data block,
// 'Z' for the last one.
struct Block {
    std::uint32_t address;
    std::uint32_t length;
    char mark;
    bool operator==(const Block&) const = default;
};

// Lets a failed comparison print its blocks readably. The stream goes back to decimal, because the
// base would otherwise stay hex for whatever is printed next.
std::ostream& operator<<(std::ostream& os, const Block& b)
{
    return os << "{0x" << std::hex << b.address << ", 0x" << b.length << std::dec << ", " << b.mark << "}";
}

std::vector<Block> BlocksOf(const TFile& f)
{
    std::vector<Block> out;
    for (const auto& b : f.Blocks) {
        out.push_back({BE32(&b.BlockHeader[3]), BE32(&b.BlockHeader[7]), static_cast<char>(b.BlockHeader[1])});
    }
    return out;
}

// Checks what every block list must satisfy against the loaded records.
void CheckInvariants(const TFile& f, std::uint32_t blockSize)
{
    Bytes recordData;
    // The last record is the terminator and is left out. Writing i + 1 < RecordCount instead of i
    // < RecordCount - 1 avoids unsigned wrap-around at a count of 0.
    for (std::uint32_t i = f.DataStart; i + 1 < f.RecordCount; ++i) {
        const std::uint8_t* r = f.Index[i].Record;
        recordData.insert(recordData.end(), TFile::GetData(r), TFile::GetData(r) + TFile::GetDataLength(r));
    }
    Bytes blockData;
    // The loop below indexes Blocks by BlockCount, so a mismatch has to stop here. It leaves only
    // this helper; the calling test goes on.
    ASSERT_EQ(f.Blocks.size(), f.BlockCount);
    for (std::uint32_t i = 0; i < f.BlockCount; ++i) {
        const TBlockInfo& b = f.Blocks[i];
        const std::uint8_t* h = b.BlockHeader.data();
        EXPECT_EQ(b.HeaderLength, 16u);
        EXPECT_EQ(h[0], 'S');
        EXPECT_EQ(h[1], i + 1 == f.BlockCount ? 'Z' : 'A') << i;
        EXPECT_EQ(h[2], 0x0D);
        EXPECT_EQ(BE32(h + 7), b.BlockLength);
        EXPECT_EQ(BE32(h + 11), CalcCRC32Bytewise(b.BlockData, b.BlockLength));
        // The last header byte is the ones' complement of the sum of bytes 2 to 14. The two
        // leading characters are not part of it.
        unsigned sum = 0;
        for (int k = 2; k <= 14; ++k)
            sum += h[k];
        EXPECT_EQ(h[15], static_cast<std::uint8_t>(~sum));
        const std::uint64_t address = BE32(h + 3);
        // An empty block has no last byte to look at, and address - 1 would wrap at address 0. The
        // address is held in 64 bits so that the sum cannot wrap near the top of the 32-bit space.
        if (b.BlockLength > 0) {
            EXPECT_EQ(address / blockSize, (address + b.BlockLength - 1) / blockSize) << "block " << i << " crosses";
        }
        blockData.insert(blockData.end(), b.BlockData, b.BlockData + b.BlockLength);
    }
    // Equality of the joined bytes shows that cutting neither loses, repeats nor reorders data.
    EXPECT_EQ(blockData, recordData);
    EXPECT_EQ(f.DataLength, recordData.size());
    EXPECT_EQ(f.BlockBytes, f.DataLength);
    ASSERT_GT(f.BlockCount, 0u);
    EXPECT_EQ(f.Blocks.back().BlockLength, 0u) << "the list ends with the terminator's own block";
    EXPECT_EQ(BE32(&f.Blocks.back().BlockHeader[3]), TFile::GetAddress(f.Index[f.RecordCount - 1].Record));
}

TEST(BlockListTest, BlocksPerBlockSize)
{
    struct Case {
        const char* name;
        std::uint32_t blockSize;
        SFile file;
        std::vector<Block> expected;
    };
    // Cuts fall on multiples of the block size, not at a distance from the region's start: 0x2000
    // bytes from 0x10100 give 0xF00 up to 0x11000, a full 0x1000, then 0x100. A gap also ends a
    // block, even when both sides lie in the same 4096-byte window.
    const std::vector<Case> cases = {
        {"region across two boundaries",
         4096,
         SFile::S2().Header().Run(0x10100, 0x2000, 250).Term(),
         {{0x10100, 0xF00, 'A'}, {0x11000, 0x1000, 'A'}, {0x12000, 0x100, 'A'}, {0, 0, 'Z'}}},
        {"exactly one block",
         4096,
         SFile::S2().Header().Run(0x20000, 0x1000, 200).Term(),
         {{0x20000, 0x1000, 'A'}, {0, 0, 'Z'}}},
        {"one byte more",
         4096,
         SFile::S2().Header().Run(0x20000, 0x1001, 200).Term(),
         {{0x20000, 0x1000, 'A'}, {0x21000, 1, 'A'}, {0, 0, 'Z'}}},
        {"aligned and short", 4096, SFile::S2().Header().Run(0x30000, 100).Term(), {{0x30000, 100, 'A'}, {0, 0, 'Z'}}},
        {"gap inside one block",
         4096,
         SFile::S2().Header().Run(0x40000, 16).Run(0x40020, 16).Term(),
         {{0x40000, 16, 'A'}, {0x40020, 16, 'A'}, {0, 0, 'Z'}}},
        {"terminator right after the data",
         4096,
         SFile::S2().Header().Run(0x20000, 0x1000, 200).Term(0x21000),
         {{0x20000, 0x1000, 'A'}, {0x21000, 0, 'Z'}}},
        {"block size 1",
         1,
         SFile::S2().Header().Run(0x100, 3).Term(0x100),
         {{0x100, 1, 'A'}, {0x101, 1, 'A'}, {0x102, 1, 'A'}, {0x100, 0, 'Z'}}},
        {"unaligned start, small block",
         16,
         SFile::S2().Header().Run(0x1003, 40).Term(),
         {{0x1003, 13, 'A'}, {0x1010, 16, 'A'}, {0x1020, 11, 'A'}, {0, 0, 'Z'}}},
        {"64 KB blocks, S3",
         65536,
         SFile::S3().Header().Run(0x00FFF000, 0x12000, 250).Term(0x00FFF000),
         {{0x00FFF000, 0x1000, 'A'}, {0x01000000, 0x10000, 'A'}, {0x01010000, 0x1000, 'A'}, {0x00FFF000, 0, 'Z'}}},
        {"zero-length data record", 4096, SFile::S2().Header().Rec(0x5000, {}).Term(), {{0x5000, 0, 'A'}, {0, 0, 'Z'}}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFile f;
        ASSERT_EQ(f.LoadFile(dir.Write("fw.mot", c.file.Text())), kLoadOk);
        ASSERT_TRUE(f.MakeBlockList(c.blockSize));
        EXPECT_EQ(BlocksOf(f), c.expected);
        CheckInvariants(f, c.blockSize);
    }
}

TEST(BlockListTest, RandomLayoutsKeepTheData)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(1234);
    TempDir dir;
    for (int round = 0; round < 40; ++round) {
        SFile file = SFile::S2().Header();
        std::uint32_t address = rng() % 0x8000;
        const int regions = 1 + static_cast<int>(rng() % 5);
        for (int r = 0; r < regions; ++r) {
            const std::size_t n = rng() % 5000;
            // Source records hold 1 to 251 bytes, so a few exceed the 250 that a loaded record may
            // hold and have to be cut again.
            file.Run(address, n, 1 + rng() % 251, round);
            // About one region in three follows the previous one without a gap. Addresses stay
            // below 0x8000 + 5 * 13999, well within the 24 bits of an S2 record.
            address += static_cast<std::uint32_t>(n) + (rng() % 3 == 0 ? 0 : 1 + rng() % 9000);
        }
        file.Term(rng() % 2 ? address : 0);
        TFile f;
        ASSERT_EQ(f.LoadFile(dir.Write("fw.mot", file.Text())), kLoadOk);
        // The lists are made one after another on the same loaded file, so each call must replace
        // the earlier list completely.
        for (std::uint32_t b : {1u, 7u, 256u, 1024u, 4096u, 65536u}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " block size " << b);
            ASSERT_TRUE(f.MakeBlockList(b));
            CheckInvariants(f, b);
        }
    }
}

TEST(BlockListTest, RefusesWithoutImageOrSize)
{
    TFile empty;
    EXPECT_FALSE(empty.MakeBlockList(4096));
    TempDir dir;
    TFile f;
    ASSERT_EQ(f.LoadFile(dir.Write("fw.mot", SFile::S2().Header().Run(0x100, 8).Term().Text())), kLoadOk);
    // Block size 0 is refused, and the refusal must leave the image usable for the next call.
    EXPECT_FALSE(f.MakeBlockList(0));
    EXPECT_TRUE(f.MakeBlockList(1024));
}

TEST(BlockHeaderTest, KnownVector)
{
    const auto h = FillBlockHeader(false, 0x00100000, 0x400, 0x12345678);
    // The checksum traced: 0x0D + 0x10 + 0x04 + 0x12 + 0x34 + 0x56 + 0x78 = 0x135, whose low byte
    // 0x35 complements to 0xCA.
    const std::array<std::uint8_t, 16> expected = {0x53, 0x41, 0x0D, 0x00, 0x10, 0x00, 0x00, 0x00,
                                                   0x00, 0x04, 0x00, 0x12, 0x34, 0x56, 0x78, 0xCA};
    EXPECT_EQ(h, expected);
    EXPECT_EQ(FillBlockHeader(true, 0, 0, 0)[1], 'Z');
}

TEST(BlockHeaderTest, CheckValueInAHeader)
{
    TempDir dir;
    TFile f;
    ASSERT_EQ(f.LoadFile(dir.Write("fw.mot",
                                   SFile::S2().Header().Rec(0x2000, testing_support::Str("123456789")).Term().Text())),
              0);
    ASSERT_TRUE(f.MakeBlockList(4096));
    ASSERT_EQ(f.BlockCount, 2u);
    const auto& h = f.Blocks[0].BlockHeader;
    // The CRC of "123456789", most significant byte first, as it must appear in a header built
    // from a loaded file.
    EXPECT_EQ((Bytes{h[11], h[12], h[13], h[14]}), (Bytes{0xFC, 0x89, 0x19, 0x18}));
    EXPECT_EQ(f.Blocks[1].BlockHeader[1], 'Z');
    // The closing block has no data, and the CRC of no bytes is 0.
    EXPECT_EQ(BE32(&f.Blocks[1].BlockHeader[11]), 0u);
}

TEST(Crc32Test, CheckValueAndTableForms)
{
    const std::string digits = "123456789";
    const auto* p = reinterpret_cast<const std::uint8_t*>(digits.data());
    EXPECT_EQ(CalcCRC32(p, 9), 0xFC891918u);
    EXPECT_EQ(CalcCRC32Bytewise(p, 9), 0xFC891918u);
    EXPECT_EQ(CalcCRC32(p, 0), 0u);
    std::mt19937 rng(7);
    Bytes data(70000);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(rng());
    // Lengths lie just below, at and above 8, 16 and 64, where code working in wider steps passes
    // from its main loop to its tail. The offsets vary the alignment of the start.
    for (std::size_t n : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 65u, 4095u, 65536u, 70000u}) {
        for (std::size_t offset : {0u, 1u, 3u}) {
            if (offset + n > data.size())
                continue;
            EXPECT_EQ(CalcCRC32(data.data() + offset, n), CalcCRC32Bytewise(data.data() + offset, n)) << n;
        }
    }
}

} // namespace
} // namespace qv
