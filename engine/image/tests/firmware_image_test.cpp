/*
 * Writes small S-record files into a temporary folder, loads them with TFile::LoadFile and
 * compares the result code and the records kept afterwards. A load goes from path and extension
 * checks through descrambling of .mox text and format detection to binary records, which are then
 * joined and cut into records of at most 250 data bytes; the tests take these stages roughly in
 * that order. Most tests build their text with the fixture's SFile chain, where the order of calls
 * is the order of records. The last tests call the record accessors and hex helpers directly,
 * without a file.
 */
#include "engine/image/firmware_image.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/image/mox_scramble.h"
#include "engine/image/tests/srec_fixture.h"

namespace qv {
namespace {

using testing_support::Bytes;
using testing_support::SFile;
using testing_support::TempDir;

// A small loadable S2 file: header, one information record, two data records, terminator.
SFile Basic()
{
    // No terminator is added here: callers append Term() themselves, so that a case can put a bad
    // record before it or leave it out. The explicit length 13 keeps the zero bytes inside the
    // text, where a plain string literal would end at the first one.
    return SFile::S2().Header().Info(testing_support::Tag6('M', 3, std::string("V1.00\0QV-R30\0", 13))).Run(0x1000, 64);
}

// Turns the loaded records into comparable text: the two type characters as they are, then count,
// address, data and checksum bytes in hex. Two files with equal lists hold the same records,
// however their text was laid out.
std::vector<std::string> RecordLines(const TFile& f)
{
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < f.RecordCount; ++i) {
        const auto r = f.RecordBytes(i);
        out.push_back(std::string(r.begin(), r.begin() + 2) + [&] {
            std::string h;
            for (std::size_t k = 2; k < r.size(); ++k)
                h += testing_support::Hex2(r[k]);
            return h;
        }());
    }
    return out;
}

// The file name is part of a case because the extension decides the result as much as the text
// does.
struct LoadCase {
    const char* name;
    const char* fileName;
    std::string text;
    int expected;
};

// Works on its own copy, so the changed line end does not reach the caller's file.
std::string WithEol(SFile f, const std::string& eol)
{
    f.eol = eol;
    return f.Text();
}

TEST(LoadFileTest, ResultsForTextAndNames)
{
    const std::string basic = Basic().Term().Text();
    // Most bad cases break one rule. S2080010400102030400 has the right count (3 address, 4 data,
    // 1 checksum) but needs checksum 9D. S203001000EC has a matching checksum, yet a count of 3
    // leaves no room for the checksum after the address. 32 bytes at 0xFFFFE0 end exactly at
    // 0x1000000 and pass; at 0xFFFFF0 they run past the 24-bit space. "Size" fails because its
    // capital S opens no record, while separator text without that letter is skipped.
    const std::vector<LoadCase> cases = {
        {"crlf", "fw.mot", WithEol(Basic().Term(), "\r\n"), kLoadOk},
        {"lf", "fw.mot", WithEol(Basic().Term(), "\n"), kLoadOk},
        {"no separators", "fw.mot", WithEol(Basic().Term(), ""), kLoadOk},
        {"blanks and text without the letter", "fw.mot", WithEol(Basic().Term(), " ; ok\r\n"), kLoadOk},
        {"lower-case hex and s", "fw.mot",
         [&] {
             std::string t = basic;
             // The cast to unsigned char matters, as tolower is undefined for negative char
             // values.
             for (char& c : t)
                 c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             return t;
         }(),
         kLoadOk},
        {"extension motx", "fw.motx", basic, kLoadOk},
        {"upper-case extension", "FW.MOT", basic, kLoadOk},
        {"S0 record", "fw.mot", "S00600004844521B\r\n" + basic, kLoadBadFormat},
        {"comment with Size", "fw.mot", "; Size 12\r\n" + basic, kLoadBadFormat},
        {"S at the very end", "fw.mot", basic + "S", kLoadBadFormat},
        {"S5 record", "fw.mot", Basic().Raw('5', 3, {}).Term().Text(), kLoadBadFormat},
        {"missing terminator", "fw.mot", Basic().Text(), kLoadBadFormat},
        {"two terminators", "fw.mot", Basic().Term().Term().Text(), kLoadBadFormat},
        {"data after terminator", "fw.mot", Basic().Term().Rec(0x2000, {1, 2}).Text(), kLoadBadFormat},
        {"S1 and S9", "fw.mot", SFile::S1().Rec(0x100, {1, 2, 3}).Term().Text(), kLoadS1Format},
        {"S1 mixed with S2", "fw.mot", Basic().Raw('1', 0x100, {1}).Term().Text(), kLoadBadFormat},
        {"S3 with S8", "fw.mot", SFile::S3().Header().Run(0x1000, 8).Raw('8', 0, {}).Text(), kLoadBadFormat},
        {"S3 file", "fw.mot", SFile::S3().Header().Run(0x10000000, 300).Term(0x10000000).Text(), kLoadOk},
        {"bad checksum", "fw.mot", Basic().Line("S2080010400102030400").Term().Text(), kLoadBadFormat},
        {"non-hex data digit", "fw.mot", Basic().Line("S2080010400102G304AB").Term().Text(), kLoadBadFormat},
        {"non-hex count digit", "fw.mot", Basic().Line("S2G80010400102030400").Term().Text(), kLoadBadFormat},
        {"record after the terminator cut short", "fw.mot", Basic().Text() + "S804000000FB\r\nS2080010",
         kLoadBadFormat},
        {"record cut short by the line end", "fw.mot", Basic().Line("S2080010").Term().Text(), kLoadBadFormat},
        {"truncated terminator", "fw.mot", Basic().Text() + "S8040000", kLoadBadFormat},
        {"count below address", "fw.mot", Basic().Line("S203001000EC").Term().Text(), kLoadBadFormat},
        {"empty file", "fw.mot", "", kLoadBadFormat},
        {"empty file, bad extension", "fw.bin", "", kLoadBadExtension},
        {"extension bin", "fw.bin", basic, kLoadBadExtension},
        {"extension mo", "fw.mo", basic, kLoadBadExtension},
        {"no extension", "fw", basic, kLoadBadExtension},
        {"hidden name without extension", ".mot", basic, kLoadBadExtension},
        {"extension moxa", "fw.moxa", basic, kLoadBadExtension},
        {"past 24-bit space", "fw.mot", Basic().Rec(0xFFFFF0, Bytes(32, 1)).Term().Text(), kLoadBadFormat},
        {"ends at 24-bit space", "fw.mot", Basic().Rec(0xFFFFE0, Bytes(32, 1)).Term().Text(), kLoadOk},
        {"header only, then terminator", "fw.mot", SFile::S2().Header().Term().Text(), kLoadBadFormat},
        {"information records, then terminator", "fw.mot",
         SFile::S2().Header().Info(testing_support::Tag6('M', 1, std::string("A\0B\0", 4))).Term().Text(),
         kLoadBadFormat},
        {"header of three bytes", "fw.mot", SFile::S2().Rec(0, {0x18, 0xE7, 0x18}).Run(0x1000, 4).Term().Text(),
         kLoadBadFormat},
        {"header guards wrong", "fw.mot", SFile::S2().Rec(0, {0x18, 0xE7, 0x18, 0xE6}).Run(0x1000, 4).Term().Text(),
         kLoadBadFormat},
        // Header and information records are never cut: 250 data bytes is the most they may hold.
        {"information record of 250 bytes", "fw.mot",
         SFile::S2()
             .Header()
             .Info(testing_support::Concat(testing_support::Guarded(9), Bytes(246, 1)))
             .Run(0x1000, 4)
             .Term()
             .Text(),
         kLoadOk},
        {"information record of 251 bytes", "fw.mot",
         SFile::S2()
             .Header()
             .Info(testing_support::Concat(testing_support::Guarded(9), Bytes(247, 1)))
             .Run(0x1000, 4)
             .Term()
             .Text(),
         kLoadBadFormat},
        {"header of 250 bytes", "fw.mot",
         SFile::S2().Rec(0, testing_support::HeaderData(0x18, std::string(246, 'T'))).Run(0x1000, 4).Term().Text(),
         kLoadOk},
        {"header of 251 bytes", "fw.mot",
         SFile::S2().Rec(0, testing_support::HeaderData(0x18, std::string(247, 'T'))).Run(0x1000, 4).Term().Text(),
         kLoadBadFormat},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case keeps one load's state out of the next.
        TFile f;
        // A wrong result is recorded without ending the loop, so one run shows every failing case.
        EXPECT_EQ(f.LoadFile(dir.Write(c.fileName, c.text)), c.expected);
    }
}

TEST(LoadFileTest, LineEndsDoNotChangeTheRecords)
{
    TempDir dir;
    TFile crlf, lf, none;
    ASSERT_EQ(crlf.LoadFile(dir.Write("a.mot", WithEol(Basic().Term(), "\r\n"))), 0);
    ASSERT_EQ(lf.LoadFile(dir.Write("b.mot", WithEol(Basic().Term(), "\n"))), 0);
    ASSERT_EQ(none.LoadFile(dir.Write("c.mot", WithEol(Basic().Term(), ""))), 0);
    // Records are found by their own counts, so line ends leave no trace in what is kept.
    EXPECT_EQ(RecordLines(crlf), RecordLines(lf));
    EXPECT_EQ(RecordLines(crlf), RecordLines(none));
    EXPECT_EQ(crlf.FormatCode, kFormatS2);
    EXPECT_EQ(crlf.FileName, "a.mot");
    EXPECT_EQ(crlf.FileExt, "mot");
    // The intermediate binary records are no longer held once the load has finished.
    EXPECT_FALSE(crlf.Binary.held());
    EXPECT_EQ(crlf.TextLength, crlf.FileSize);
}

TEST(LoadFileTest, FileSystemResults)
{
    TempDir dir;
    TFile missing;
    // A missing file is reported as a file error although .bin would also be a bad extension, so
    // the file is checked before the name's ending.
    EXPECT_EQ(missing.LoadFile(dir.Path() + "/missing.bin"), kLoadFileError);
    // The name is filled in even when the load fails.
    EXPECT_EQ(missing.FileName, "missing.bin");
    EXPECT_EQ(missing.FileType, 'N');
    TFile folder;
    ::mkdir((dir.Path() + "/sub.mot").c_str(), 0700);
    // Opening a folder for reading can succeed on POSIX systems, so an open that works is not
    // enough to accept the path.
    EXPECT_EQ(folder.LoadFile(dir.Path() + "/sub.mot"), kLoadFileError);
    TFile fifo; // must not wait for a writer
    // Opening a pipe for reading normally blocks until a writer appears, so a regression here
    // would hang the test. The creation is asserted because a pipe that does not exist would give
    // the same result code and hide the failure.
    ASSERT_EQ(::mkfifo((dir.Path() + "/pipe.mot").c_str(), 0600), 0);
    EXPECT_EQ(fifo.LoadFile(dir.Path() + "/pipe.mot"), kLoadFileError);

    // The extension is the file name's: a dot in a folder name does not count.
    ::mkdir((dir.Path() + "/v1.mot").c_str(), 0700);
    TFile inFolder;
    EXPECT_EQ(inFolder.LoadFile(dir.Write("v1.mot/firmware", Basic().Term().Text())), kLoadBadExtension);
    EXPECT_EQ(inFolder.FileName, "firmware");
    EXPECT_EQ(inFolder.FileExt, "");

    TFile ok;
    // The folder made above must already exist, as this path reuses it.
    const std::string path = dir.Write("v1.mot/fw.mot", Basic().Term().Text());
    ASSERT_EQ(ok.LoadFile(path), kLoadOk);
    EXPECT_EQ(ok.FilePath, path);
    EXPECT_EQ(ok.FileName, "fw.mot");
    EXPECT_EQ(ok.FileSize, Basic().Term().Text().size());
    // Both forms hold 16 characters. The year fills the first four of one and characters 6 to 9 of
    // the other, and the two must agree.
    EXPECT_EQ(ok.FileDateYMD.size(), 16u);
    EXPECT_EQ(ok.FileDateMDY.size(), 16u);
    EXPECT_EQ(ok.FileDateYMD.substr(0, 4), ok.FileDateMDY.substr(6, 4));

    // Only '/' ends a folder: a '\\' belongs to the file's name, which is what the history records.
    TFile backslash;
    ASSERT_EQ(backslash.LoadFile(dir.Write("v1.mot/sub\\fw.mot", Basic().Term().Text())), kLoadOk);
    EXPECT_EQ(backslash.FileName, "sub\\fw.mot");
    EXPECT_EQ(backslash.FileExt, "mot");
}

TEST(LoadFileTest, ScrambledFiles)
{
    TempDir dir;
    const std::string plain = Basic().Term().Text();
    // The name for the key is passed apart from the name the file is written under, so that a case
    // can make the two disagree.
    auto scrambled = [&](const std::string& nameForKey, const std::string& prefix) {
        // Scrambling works in place, so it gets a copy and the plain text stays available for the
        // other cases.
        Bytes b(plain.begin(), plain.end());
        std::string key;
        // ASSERT_TRUE cannot be used in a lambda that returns a value, because it expands to a
        // bare return.
        EXPECT_TRUE(MakeMoxKey(prefix, nameForKey, key));
        ScrambleMox(b.data(), b.size(), key);
        return b;
    };
    TFile reference;
    ASSERT_EQ(reference.LoadFile(dir.Write("ref.mot", plain)), kLoadOk);

    TFile upper;
    // The file on disk is FW.MOX but its key was made from fw.mox: the loader lowers the name
    // before it builds the key, and FileName shows the lowered form.
    ASSERT_EQ(upper.LoadFile(dir.Write("FW.MOX", scrambled("fw.mox", DefaultMoxKeyPrefix()))), kLoadOk);
    EXPECT_EQ(upper.FileName, "fw.mox");
    EXPECT_EQ(RecordLines(upper), RecordLines(reference));
    // Scrambling changes byte values only, so the text length equals that of the plain file.
    EXPECT_EQ(upper.TextLength, plain.size());

    // The key prefix is the build's; a test may set another.
    TFile injected;
    // The prefix has to be set before LoadFile, which builds the key from it.
    injected.KeyPrefix = "ABCDE";
    ASSERT_EQ(injected.LoadFile(dir.Write("a.mox", scrambled("a.mox", "ABCDE"))), kLoadOk);
    TFile wrongPrefix;
    // A wrong key has no result code of its own. It yields text that is no valid S-record file,
    // which is reported as a bad format.
    EXPECT_EQ(wrongPrefix.LoadFile(dir.Write("b.mox", scrambled("b.mox", "ABCDE"))), kLoadBadFormat);

    // The name is part of the key: a renamed scrambled file does not descramble.
    TFile renamed;
    EXPECT_EQ(renamed.LoadFile(dir.Write("other.mox", scrambled("fw.mox", DefaultMoxKeyPrefix()))), kLoadBadFormat);
    // An unscrambled text under a .mox name is not accepted either.
    TFile notScrambled;
    EXPECT_EQ(notScrambled.LoadFile(dir.Write("plain.mox", plain)), kLoadBadFormat);
}

// Files far longer than the piece the loader reads at a time: records cross the pieces'
// edges, and a scrambled file's running sum carries over them.
TEST(LoadFileTest, LongFilesLoadAsTheirRecordsSay)
{
    TempDir dir;
    SFile file = SFile::S2().Header().Info(testing_support::Tag6('M', 3, std::string("V1.00\0QV-R30\0", 13)));
    // Records of 37 bytes keep shifting against fixed piece sizes, so they get split at varying
    // places. The first run ends at 154096, well below 0x40000, so the two runs are not contiguous
    // and stay separate.
    file.Run(0x1000, 150000, 37, 3).Run(0x40000, 60000, 250, 4).Term();
    const std::string plain = file.Text();
    TFile f;
    ASSERT_EQ(f.LoadFile(dir.Write("big.mot", plain)), kLoadOk);
    Bytes got;
    // Only data records are gathered: DataStart skips the header and information records, and the
    // bound leaves out the terminator.
    for (std::uint32_t i = f.DataStart; i + 1 < f.RecordCount; ++i) {
        const std::uint8_t* r = f.Index[i].Record;
        got.insert(got.end(), TFile::GetData(r), TFile::GetData(r) + TFile::GetDataLength(r));
    }
    EXPECT_EQ(got, testing_support::Concat(testing_support::Pattern(150000, 3), testing_support::Pattern(60000, 4)));
    // BinaryCount is the number of records in the text, before joining: header and information
    // record, 150000 / 37 rounded up to 4055, 60000 / 250 = 240, and the terminator, 4298 in all.
    EXPECT_EQ(f.BinaryCount, 2u + (150000 + 36) / 37 + 60000 / 250 + 1);
    EXPECT_EQ(f.TextLength, plain.size());

    Bytes scrambled(plain.begin(), plain.end());
    std::string key;
    ASSERT_TRUE(MakeMoxKey(DefaultMoxKeyPrefix(), "big.mox", key));
    ScrambleMox(scrambled.data(), scrambled.size(), key);
    TFile mox;
    ASSERT_EQ(mox.LoadFile(dir.Write("big.mox", scrambled)), kLoadOk);
    EXPECT_EQ(RecordLines(mox), RecordLines(f));

    // A fault near the end, many pieces in, still fails the file.
    std::string late = plain;
    // Searching backwards from just before the terminator finds the last data record. Hex digits
    // contain no S, so a match is a record's start.
    const std::size_t last = late.rfind("S2", late.rfind("S8") - 1);
    // Two type characters, two count digits and six address digits come first, so offset 10 is the
    // first data digit.
    late[last + 10] = 'G';
    TFile bad;
    EXPECT_EQ(bad.LoadFile(dir.Write("late.mot", late)), kLoadBadFormat);
    // Detection looks at the record types and still accepts this text. The bad digit only shows
    // when the record is converted, which FailedStep must tell apart.
    EXPECT_EQ(bad.FailedStep, LoadStep::HexToBinary);
}

TEST(MoxScrambleTest, RunningSumWithKey)
{
    std::string key;
    ASSERT_TRUE(MakeMoxKey("ABCDE", "f.mox", key));
    // The key is the prefix followed by the file name, with the extension .mox turned into .mot.
    EXPECT_EQ(key, "ABCDEf.mot");
    // The extension must match in full: one extra letter and no key is made.
    EXPECT_FALSE(MakeMoxKey("ABCDE", "f.moxa", key));
    // s runs over the key cyclically: byte i loses the sum of key[0..i] (mod 256).
    Bytes b(12, 0);
    DescrambleMox(b.data(), b.size(), "AB");
    const unsigned a = 'A', bb = 'B';
    // With key "AB" the sums begin 65, 131, 196, so the first three bytes become 191, 125 and 60.
    const unsigned sums[] = {a, a + bb, 2 * a + bb, 2 * a + 2 * bb, 3 * a + 2 * bb};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(b[i], static_cast<std::uint8_t>(-sums[i])) << i;
    }
    // Scrambling with the same key must undo the descrambling exactly.
    ScrambleMox(b.data(), b.size(), "AB");
    EXPECT_EQ(b, Bytes(12, 0));

    // In pieces, the sum and the key position carry on from one piece to the next.
    Bytes whole = testing_support::Pattern(1000);
    Bytes pieces = whole;
    DescrambleMox(whole.data(), whole.size(), "KEY");
    MoxDescrambler running("KEY");
    // Seven bytes end one letter into the third round of the three-letter key, so the next piece
    // has to go on with 'E'. The empty piece in between must change neither the sum nor the key
    // position.
    running.Next(pieces.data(), 7);
    running.Next(pieces.data() + 7, 0);
    running.Next(pieces.data() + 7, pieces.size() - 7);
    EXPECT_EQ(pieces, whole);
}

// Data lengths and addresses of the records from DataStart on.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Layout(const TFile& f, std::uint32_t from)
{
    // Each pair holds the address first, then the data length. With from = 1 the header is left
    // out, while the terminator stays in as the last pair.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::uint32_t i = from; i < f.RecordCount; ++i) {
        out.emplace_back(TFile::GetAddress(f.Index[i].Record), TFile::GetDataLength(f.Index[i].Record));
    }
    return out;
}

using Layouts = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Data records are joined when one starts exactly where the previous one ends, and the joined run
// is cut into 250-byte records. Headers, information records and the terminator are left out of
// this even when their addresses touch the data.
TEST(ReblockTest, JoinsAndCuts)
{
    struct Case {
        const char* name;
        SFile file;
        Layouts expected; // from record 1 (after the header)
    };
    // A run of 600 becomes 250, 250 and 100. Two bytes at 0x1000 end at 0x1002, so a second record
    // at 0x1000 does not continue them; an empty record there ends at 0x1000, so a run at that
    // address does. The header at 0x1000 with five data bytes and the information records ending
    // at 0xBFFF04 sit directly before data, to show that touching is not enough.
    const std::vector<Case> cases = {
        {"three contiguous 32-byte records", SFile::S2().Header().Run(0x1000, 96).Term(), {{0x1000, 96}, {0, 0}}},
        {"run of 600",
         SFile::S2().Header().Run(0x2000, 600, 40).Term(),
         {{0x2000, 250}, {0x2000 + 250, 250}, {0x2000 + 500, 100}, {0, 0}}},
        {"run of exactly 500",
         SFile::S2().Header().Run(0x2000, 500, 20).Term(),
         {{0x2000, 250}, {0x2000 + 250, 250}, {0, 0}}},
        {"records of 251 bytes",
         SFile::S2().Header().Run(0x2000, 502, 251).Term(),
         {{0x2000, 250}, {0x2000 + 250, 250}, {0x2000 + 500, 2}, {0, 0}}},
        {"same address not joined",
         SFile::S2().Header().Rec(0x1000, {1, 2}).Rec(0x1000, {3, 4}).Term(),
         {{0x1000, 2}, {0x1000, 2}, {0, 0}}},
        {"gap starts a new run",
         SFile::S2().Header().Run(0x1000, 32).Run(0x1040, 32).Term(),
         {{0x1000, 32}, {0x1040, 32}, {0, 0}}},
        {"empty record and the run at its address join",
         SFile::S2().Header().Rec(0x1000, {}).Run(0x1000, 8).Term(),
         {{0x1000, 8}, {0, 0}}},
        {"terminator at the data end kept apart",
         SFile::S2().Header().Run(0x1000, 32).Term(0x1020),
         {{0x1000, 32}, {0x1020, 0}}},
        {"header never joins the data after it",
         SFile::S2().Header(0x18, "T", 0x1000).Run(0x1005, 32).Term(),
         {{0x1005, 32}, {0, 0}}},
        {"information records kept whole",
         SFile::S2()
             .Header()
             .Info(testing_support::Guarded(9))
             .Info(testing_support::Guarded(8))
             .Run(0xBFFF04, 16)
             .Term(),
         {{0xBFFF00, 4}, {0xBFFF00, 4}, {0xBFFF04, 16}, {0, 0}}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFile f;
        ASSERT_EQ(f.LoadFile(dir.Write("fw.mot", c.file.Text())), kLoadOk);
        EXPECT_EQ(Layout(f, 1), c.expected);
        // Every record's data matches the source bytes by address, and no record exceeds 250.
        for (std::uint32_t i = 0; i < f.RecordCount; ++i) {
            // With a 4-byte address and the checksum, 250 data bytes bring the count to 255, the
            // largest value its single byte can hold.
            EXPECT_LE(TFile::GetDataLength(f.Index[i].Record), 250u);
            // The count covers what follows it, so the full record is three bytes longer: 'S', the
            // type and the count itself.
            EXPECT_EQ(f.Index[i].Length, f.Index[i].Record[2] + 3u);
        }
    }
}

TEST(ReblockTest, DataSurvivesByAddress)
{
    TempDir dir;
    TFile f;
    ASSERT_EQ(f.LoadFile(dir.Write("fw.mot", SFile::S2().Header().Run(0x3000, 1000, 37, 5).Term().Text())), 0);
    const Bytes expected = testing_support::Pattern(1000, 5);
    Bytes got;
    for (std::uint32_t i = f.DataStart; i + 1 < f.RecordCount; ++i) {
        const std::uint8_t* r = f.Index[i].Record;
        // Checked before the bytes are added, so the size of got is this record's distance from
        // the start. A gap or overlap between records would show here.
        EXPECT_EQ(TFile::GetAddress(r), 0x3000 + got.size());
        got.insert(got.end(), TFile::GetData(r), TFile::GetData(r) + TFile::GetDataLength(r));
    }
    EXPECT_EQ(got, expected);
    // Header, 1000 / 250 = 4 data records and the terminator.
    EXPECT_EQ(f.RecordCount, 1u + 4u + 1u);
    // As read from the text: 27 records of 37 bytes make 999, and a 28th holds the last byte.
    EXPECT_EQ(f.BinaryCount, 1u + 28u + 1u);
}

TEST(RecordAccessTest, TypesAndLengths)
{
    // Count 6 covers 3 address bytes, 2 data bytes and the checksum, so data starts at offset 6.
    // The checksum byte here does not match, and the accessors answer all the same.
    const Bytes s2 = {'S', '2', 6, 0x12, 0x34, 0x56, 0xAA, 0xBB, 0};
    // An S7 record has a 4-byte address, so count 5 leaves no data. GetData still gives a pointer,
    // to the checksum at offset 7, so the length must be checked before reading.
    const Bytes s3 = {'S', '7', 5, 0x12, 0x34, 0x56, 0x78, 0};
    const Bytes s1 = {'S', '1', 5, 0x12, 0x34, 0xAA, 0xBB, 0};
    EXPECT_EQ(TFile::GetDataLength(s2.data()), 2u);
    EXPECT_EQ(TFile::GetAddress(s2.data()), 0x123456u);
    EXPECT_EQ(TFile::GetData(s2.data()), s2.data() + 6);
    EXPECT_EQ(TFile::GetDataLength(s3.data()), 0u);
    EXPECT_EQ(TFile::GetAddress(s3.data()), 0x12345678u);
    EXPECT_EQ(TFile::GetData(s3.data()), s3.data() + 7);
    // S1 is not among the supported types: length and address come back as 0 and the data pointer
    // as null.
    EXPECT_EQ(TFile::GetDataLength(s1.data()), 0u);
    EXPECT_EQ(TFile::GetAddress(s1.data()), 0u);
    EXPECT_EQ(TFile::GetData(s1.data()), nullptr);
}

TEST(HexDigitsTest, Conversions)
{
    EXPECT_EQ(HexDigit('0'), 0);
    EXPECT_EQ(HexDigit('f'), 15);
    EXPECT_EQ(HexDigit('F'), 15);
    // Failure is -1, which lies outside 0 to 15 and, for HexToByte below, outside 0 to 255, so it
    // cannot be mistaken for a value.
    EXPECT_EQ(HexDigit('g'), -1);
    EXPECT_EQ(HexToByte('a', '5'), 0xA5);
    EXPECT_EQ(HexToByte('a', 'x'), -1);
    // Bit 0 trades places with bit 7, bit 1 with bit 6 and so on. 0x18 is symmetric and maps to
    // itself, while 0x06 (00000110) becomes 0x60 (01100000).
    EXPECT_EQ(ReverseBits(0x01), 0x80);
    EXPECT_EQ(ReverseBits(0x18), 0x18);
    EXPECT_EQ(ReverseBits(0x06), 0x60);
    EXPECT_EQ(ReverseBits(0x03), 0xC0);
}

} // namespace
} // namespace qv
