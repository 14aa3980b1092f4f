// Random-mutation smoke test of the loader: mutated S-record texts must load or fail cleanly,
// and whatever loads must keep the image's invariants. Run long under the sanitizers with
// scripts/fuzz_smoke.sh loader; the default run here is short.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "engine/image/crc32.h"
#include "engine/image/firmware_image.h"
#include "engine/image/mox_scramble.h"
#include "engine/image/tests/srec_fixture.h"

namespace qv {
namespace {

using testing_support::Bytes;
using testing_support::SFile;

// One record before it becomes text. It holds no count and no checksum; Emit gets both from SRec,
// so an edit made here does not fail on a stale checksum.
struct Rec {
    char type;
    std::uint32_t address;
    Bytes data;
};
using Recs = std::vector<Rec>;

// Builds one of three valid files: 0 is S2 at a low address, 1 is S3, 2 is an S2 boot program near
// the top of the 24-bit range. Each has a header, three information records, 512 data bytes in
// eight records, a short record further on and a terminator, so a mutation can hit each kind of
// record.
Recs Seed(int which)
{
    const std::string texts = std::string("V1.0\0QV-R30F\0", 13);
    Bytes tag3 = testing_support::Guarded(3);
    for (int i = 0; i < 12; ++i)
        tag3.push_back(static_cast<std::uint8_t>(i * 17));
    const bool s3 = which == 1;
    const char d = s3 ? '3' : '2';
    Recs r;
    r.push_back({d, 0, testing_support::HeaderData(0x18, "FUZZ  ")});
    r.push_back({d, kInfoRecordAddress, testing_support::Tag6(which == 2 ? 'B' : 'M', 2, texts)});
    r.push_back({d, kInfoRecordAddress, tag3});
    r.push_back({d, kInfoRecordAddress, testing_support::Concat(testing_support::Guarded(1), {'C'})});
    // With 0xFFFE00 the eight records end exactly at 0xFFFFFF, the last address that three bytes
    // can hold, so a small shift of the last one crosses that limit.
    const std::uint32_t base = s3 ? 0x10000000 : (which == 2 ? 0xFFFE00 : 0x1000);
    for (std::uint32_t off = 0; off < 512; off += 64)
        r.push_back({d, base + off, testing_support::Pattern(64, off)});
    r.push_back({d, base + 0x2000, testing_support::Pattern(7)});
    r.push_back({s3 ? '7' : '8', base, {}});
    return r;
}

std::string Emit(const Recs& recs, const std::string& eol)
{
    std::string s;
    for (const auto& r : recs)
        s += testing_support::SRec(r.type, r.address, r.data) + eol;
    return s;
}

// Changes that keep every record well-formed, so the later steps get exercised.
void MutateRecords(Recs& recs, std::mt19937& rng)
{
    const int edits = 1 + static_cast<int>(rng() % 3);
    // The list can run empty through case 5, and rng() % 0 is undefined, hence the second
    // condition.
    for (int e = 0; e < edits && !recs.empty(); ++e) {
        Rec& r = recs[rng() % recs.size()];
        switch (rng() % 9) {
        // Moves the record by -256 to +255 bytes, in unsigned arithmetic that wraps below 0. This
        // makes overlaps and small gaps between neighbours.
        case 0: r.address += static_cast<std::uint32_t>(rng() % 512) - 256; break;
        case 1: r.address = static_cast<std::uint32_t>(rng()); break;
        // Gives 0 to 251 bytes. With a three-byte address 251 is the most that fits, as 3 + 251 +
        // 1 = 255 fills the count byte. Added bytes are zero.
        case 2: r.data.resize(rng() % 252); break;
        case 3:
            if (!r.data.empty())
                r.data[rng() % r.data.size()] = static_cast<std::uint8_t>(rng());
            break;
        // The copy goes in front of an existing record, so it never lands behind the last one. The
        // insertion may move the storage and leave r dangling, so r must not be used after it.
        case 4: recs.insert(recs.begin() + static_cast<long>(rng() % recs.size()), r); break;
        case 5: recs.erase(recs.begin() + static_cast<long>(rng() % recs.size())); break;
        case 6: r.address = kInfoRecordAddress; break;
        case 7: std::swap(r, recs[rng() % recs.size()]); break;
        // The type also sets the address width in SRec, so '1' cuts the address to 16 bits and can
        // make the file mix formats.
        default: r.type = "12378"[rng() % 5]; break;
        }
    }
}

// Reads a decimal number from the environment. A variable that is set but does not start with a
// number gives 0, not the fallback.
std::size_t Env(const char* name, std::size_t fallback)
{
    const char* v = std::getenv(name);
    return v != nullptr ? static_cast<std::size_t>(std::strtoull(v, nullptr, 10)) : fallback;
}

// Damages the finished text without mending counts or checksums, in contrast to MutateRecords, so
// it mainly aims at the parser's early checks.
void Mutate(std::string& s, std::mt19937& rng)
{
    // The first 16 characters must stay the hex digits, because case 5 draws from just those.
    static const std::string kAlphabet = "0123456789ABCDEFabcdefSs\r\n 789G\0";
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = s.empty() ? 0 : rng() % s.size();
        switch (rng() % 7) {
        case 0: // flip a byte
            if (!s.empty())
                s[at] = static_cast<char>(rng());
            break;
        case 1: // plausible character
            if (!s.empty())
                s[at] = kAlphabet[rng() % kAlphabet.size()];
            break;
        case 2: // cut the tail
            // at is below the size unless the text is empty, so this removes at least one
            // character and may leave nothing for the next edit.
            s.resize(at);
            break;
        case 3: // drop a span
            // erase stops at the end of the text by itself, and at never exceeds the size, so a
            // span near the end cannot throw.
            s.erase(at, rng() % 64);
            break;
        case 4: // duplicate a span (lines, terminators)
            if (!s.empty())
                s.insert(at, s.substr(rng() % s.size(), rng() % 80));
            break;
        case 5: // count byte or address digit of a record
        {
            const std::size_t rec = s.find('S', at);
            // Offsets 2 to 5 are the two count digits and the first two address digits. The size
            // test keeps the write inside a text that an earlier edit may have cut.
            if (rec != std::string::npos && rec + 6 < s.size())
                s[rec + 2 + rng() % 4] = kAlphabet[rng() % 16];
            break;
        }
        default: // record type digit
        {
            const std::size_t rec = s.find('S', at);
            if (rec != std::string::npos && rec + 1 < s.size())
                s[rec + 1] = static_cast<char>('0' + rng() % 10);
            break;
        }
        }
    }
}

// The ASSERT macros need a void function and leave just this helper, so the caller wraps the call
// in ASSERT_NO_FATAL_FAILURE. The early checks also protect the later ones: RecordCount - 1 would
// wrap for an empty image.
void CheckLoaded(TFile& f)
{
    ASSERT_TRUE(f.FormatCode == kFormatS2 || f.FormatCode == kFormatS3);
    ASSERT_EQ(f.Index.size(), f.RecordCount);
    ASSERT_GE(f.RecordCount, 3u);
    ASSERT_GE(f.DataStart, 1u);
    // At least one data record must stand between the information records and the terminator.
    ASSERT_LT(f.DataStart, f.RecordCount - 1);
    ASSERT_FALSE(f.Binary.held());
    const std::uint8_t* begin = f.Records.data();
    for (std::uint32_t i = 0; i < f.RecordCount; ++i) {
        const RecordRef& r = f.Index[i];
        ASSERT_GE(r.Record, begin);
        ASSERT_LE(r.Record + r.Length, begin + f.RecordsLength);
        // The terminator is left out of the length limit.
        if (i + 1 < f.RecordCount) {
            ASSERT_LE(TFile::GetDataLength(r.Record), 250u);
        }
    }
    const char last = static_cast<char>(f.Index[f.RecordCount - 1].Record[1]);
    ASSERT_TRUE(last == '8' || last == '7');
    ASSERT_LE(f.CheckCount, 100u);
    ASSERT_TRUE(f.FileType == 'M' || f.FileType == 'B' || f.FileType == 'R' || f.FileType == 'F');
    // However the data is cut, the blocks must add up to DataLength and end in an empty block of
    // type 'Z'. Size 1 forces the smallest blocks.
    for (std::uint32_t b : {1u, 1024u, 65536u}) {
        ASSERT_TRUE(f.MakeBlockList(b));
        ASSERT_EQ(f.BlockBytes, f.DataLength);
        ASSERT_EQ(f.Blocks.back().BlockHeader[1], 'Z');
        ASSERT_EQ(f.Blocks.back().BlockLength, 0u);
    }
}

TEST(LoaderFuzzTest, RandomMutationsLoadOrFailCleanly)
{
    const std::size_t iterations = Env("QV_FUZZ_ITERATIONS", 20000);
    // Above 0 this replaces the iteration limit, and the clock alone ends the run.
    const std::size_t seconds = Env("QV_FUZZ_SECONDS", 0);
    // A fixed default seed makes a failing run repeatable.
    std::mt19937 rng(static_cast<unsigned>(Env("QV_FUZZ_SEED", 20261217)));
    const auto start = std::chrono::steady_clock::now();
    std::size_t loaded = 0;
    std::size_t runs = 0;
    for (; runs < iterations || seconds > 0; ++runs) {
        if (seconds > 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds)) {
            break;
        }
        Recs recs = Seed(static_cast<int>(rng() % 3));
        // Both kinds of mutation are drawn separately, so about a quarter of the files stay as
        // seeded and should load.
        if (rng() % 2 == 0) {
            MutateRecords(recs, rng);
        }
        std::string text = Emit(recs, rng() % 2 ? "\r\n" : "\n");
        if (rng() % 2 == 0) {
            Mutate(text, rng);
        }
        const bool scrambled = rng() % 4 == 0;
        const bool lenient = rng() % 3 == 0;
        ByteBuffer bytes = ByteBuffer::FromText(text);
        std::string name = "fw.mot";
        // The key is made from the file name, so the name has to be final before MakeMoxKey and
        // must be the one passed to LoadBytes. Lenient rounds keep plain text under the .mot name.
        if (scrambled && !lenient) {
            name = "fw.mox";
            std::string key;
            MakeMoxKey(DefaultMoxKeyPrefix(), name, key);
            ScrambleMox(bytes.data(), bytes.size(), key);
        }
        TFile f;
        LoadRules rules;
        rules.AnyExtension = lenient;
        rules.LenientDetect = lenient;
        const int result = f.LoadBytes("/fuzz/" + name, std::move(bytes), rules);
        // kLoadS1Format belongs here because a record type can turn into '1'. Another code, such
        // as a file error, would be wrong for bytes that come from memory.
        ASSERT_TRUE(result == kLoadOk || result == kLoadBadFormat || result == kLoadS1Format) << result;
        if (result == kLoadOk) {
            ++loaded;
            ASSERT_NO_FATAL_FAILURE(CheckLoaded(f)) << text;
        }
    }
    // The mutations must leave a fair share loadable, or the run tests only the first checks.
    EXPECT_GT(loaded * 10, runs) << loaded << " of " << runs;
    std::printf("%zu mutated files, %zu loaded\n", runs, loaded);
}

} // namespace
} // namespace qv
