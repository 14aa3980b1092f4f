// Designated initialisers leave the other expectations at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "engine/image/firm_file.h"
#include "engine/image/firmware_image.h"
#include "engine/image/tests/srec_fixture.h"

namespace qv {
namespace {

using testing_support::Bytes;
using testing_support::SFile;
using testing_support::TempDir;

// Builds a tag 3 record: the four guard bytes, then three bytes per entry. Entry i starts with
// first + i, so a caller that passes another first can tell later which record an entry came from.
// Tag3(50, 100) is 4 + 150 = 154 bytes long and its entries start with 100 to 149.
Bytes Tag3(std::size_t entries, std::uint8_t first = 0)
{
    Bytes b = testing_support::Guarded(3);
    for (std::size_t i = 0; i < entries; ++i) {
        b.push_back(static_cast<std::uint8_t>(first + i));
        b.push_back(static_cast<std::uint8_t>(i % 8));
        // Does not depend on first, so this byte restarts at 0x40 in each record.
        b.push_back(static_cast<std::uint8_t>(0x40 + i));
    }
    return b;
}

// Five bytes, the guards and one letter. In the cases below 'C' turns the file type into 'F', and
// 'D' changes nothing but the record count.
Bytes Tag1(char letter)
{
    return testing_support::Concat(testing_support::Guarded(1), {static_cast<std::uint8_t>(letter)});
}

// What a load should leave in TFile. The defaults describe a file with a header titled TEST FW and
// no information records, so a row names just the fields that its own records change. When result
// is not kLoadOk the other members are not compared.
struct Expect {
    int result = kLoadOk;
    std::string title = "TEST FW";
    char fileType = 'M';
    std::uint8_t verId = 0;
    std::string verStr;
    std::string ptrName;
    std::uint32_t hasInfo06 = 0;
    // In the rows below this is 1 when tag 6 gives kind 'M' or 'X', a version ID other than 255
    // and a version text that is not empty, and no tag 1 with 'C' follows it.
    std::uint32_t trueMain = 0;
    std::uint32_t checkCount = 0;
    // Index of the first record after the header and the information records: 1 without
    // information records, 3 with two of them, whether or not their tags are known.
    std::uint32_t dataStart = 1;
};

TEST(HeaderRecordsTest, HeaderAndTags)
{
    // The explicit length keeps the embedded NULs; without it the string would end at the first
    // one. 5 + 1 + 7 + 1 = 14 takes in the NUL after each text and leaves out the literal's own.
    // The count matters, because a third NUL empties both texts, as one row expects.
    const std::string texts = std::string("V1.20\0QV-R30F\0", 14);
    struct Case {
        const char* name;
        SFile file;
        Expect expect;
    };
    auto base = [] { return SFile::S2(); };
    // Takes and returns the file by value, because the builder methods return a reference to a
    // temporary that dies with the expression. The 16 bytes fit in one record, so a row gets one
    // data record and the terminator after the records under test.
    auto withData = [](SFile f) { return f.Run(0x1000, 16).Term(); };
    // Order counts: 'C' after tag 6 ends as 'F' and no main, while tag 6 after 'C' sets 'M' again.
    // Ten bytes after the tag 3 guards are three entries and one byte left over, which is dropped.
    // The guards take four bytes, so {6, 0xF9} is a format error, while a full set of wrong guards
    // is passed over and still moves dataStart on.
    const std::vector<Case> cases = {
        {"no information record", withData(base().Header()), {}},
        {"title with trailing blanks", withData(base().Header(0x18, "MAIN   ")), {.title = "MAIN"}},
        {"all-blank title", withData(base().Header(0x18, "    ")), {.title = ""}},
        {"NUL in the title", withData(base().Header(0x18, std::string("AB\0CD", 5))), {.title = "AB"}},
        {"blanks before NUL padding", withData(base().Header(0x18, std::string("AB  \0\0\0", 7))), {.title = "AB"}},
        {"main with version",
         withData(base().Header().Info(testing_support::Tag6('M', 7, texts))),
         {.verId = 7, .verStr = "V1.20", .ptrName = "QV-R30F", .hasInfo06 = 1, .trueMain = 1, .dataStart = 2}},
        {"boot program",
         withData(base().Header().Info(testing_support::Tag6('B', 7, texts))),
         {.fileType = 'B', .verId = 7, .verStr = "V1.20", .ptrName = "QV-R30F", .hasInfo06 = 1, .dataStart = 2}},
        {"boot rewrite program",
         withData(base().Header().Info(testing_support::Tag6('R', 1, texts))),
         {.fileType = 'R', .verId = 1, .verStr = "V1.20", .ptrName = "QV-R30F", .hasInfo06 = 1, .dataStart = 2}},
        {"kind X reads as main",
         withData(base().Header().Info(testing_support::Tag6('X', 7, texts))),
         {.verId = 7, .verStr = "V1.20", .ptrName = "QV-R30F", .hasInfo06 = 1, .trueMain = 1, .dataStart = 2}},
        {"three NULs leave the texts empty",
         withData(base().Header().Info(testing_support::Tag6('M', 7, std::string("V1\0X\0Y\0", 7)))),
         {.verId = 7, .hasInfo06 = 1, .dataStart = 2}},
        {"version ID 255 is no main",
         withData(base().Header().Info(testing_support::Tag6('M', 255, texts))),
         {.verId = 255, .verStr = "V1.20", .ptrName = "QV-R30F", .hasInfo06 = 1, .dataStart = 2}},
        {"empty version text is no main",
         withData(base().Header().Info(testing_support::Tag6('M', 3, std::string("\0QV\0", 4)))),
         {.verId = 3, .ptrName = "QV", .hasInfo06 = 1, .dataStart = 2}},
        {"tag 1 with C after tag 6",
         withData(base().Header().Info(testing_support::Tag6('M', 7, texts)).Info(Tag1('C'))),
         {.fileType = 'F', .verId = 7, .verStr = "V1.20", .ptrName = "QV-R30F", .hasInfo06 = 1, .dataStart = 3}},
        {"tag 6 after tag 1 sets the kind again",
         withData(base().Header().Info(Tag1('C')).Info(testing_support::Tag6('M', 7, texts))),
         {.verId = 7, .verStr = "V1.20", .ptrName = "QV-R30F", .hasInfo06 = 1, .trueMain = 1, .dataStart = 3}},
        {"tag 1 with another letter", withData(base().Header().Info(Tag1('D'))), {.dataStart = 2}},
        {"unknown tag and broken guards count",
         withData(base().Header().Info(testing_support::Guarded(9)).Info({6, 0, 0, 0, 'B'})),
         {.dataStart = 3}},
        {"tag 3 with 10 bytes",
         withData(base().Header().Info(testing_support::Concat(Tag3(3), {1}))),
         {.checkCount = 3, .dataStart = 2}},
        {"tag 3 records of 60 and 50",
         withData(base().Header().Info(Tag3(60)).Info(Tag3(50, 100))),
         {.checkCount = 100, .dataStart = 3}},
        {"information record at another address is data",
         withData(base().Header().Rec(0xBFFF01, testing_support::Tag6('B', 1, texts))),
         {}},
        {"short information record", withData(base().Header().Info({6, 0xF9})), {.result = kLoadBadFormat}},
        {"tag 6 without version ID",
         withData(base().Header().Info(testing_support::Concat(testing_support::Guarded(6), {'M'}))),
         {.result = kLoadBadFormat}},
        {"tag 1 without its letter",
         withData(base().Header().Info(testing_support::Guarded(1))),
         {.result = kLoadBadFormat}},
        {"S3 file with tag 6",
         SFile::S3().Header(0x01).Info(testing_support::Tag6('M', 9, texts)).Run(0x20000, 16).Term(),
         {.verId = 9, .verStr = "V1.20", .ptrName = "QV-R30F", .hasInfo06 = 1, .trueMain = 1, .dataStart = 2}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, so that no field can carry over from the row before.
        TFile f;
        const Expect& e = c.expect;
        ASSERT_EQ(f.LoadFile(dir.Write("fw.mot", c.file.Text())), e.result);
        if (e.result != kLoadOk) {
            continue;
        }
        EXPECT_EQ(f.Title, e.title);
        EXPECT_EQ(f.FileType, e.fileType);
        EXPECT_EQ(f.VerID, e.verId);
        EXPECT_EQ(f.VerStr, e.verStr);
        EXPECT_EQ(f.PtrName, e.ptrName);
        EXPECT_EQ(f.HasInfo06, e.hasInfo06);
        EXPECT_EQ(f.TrueMain, e.trueMain);
        EXPECT_EQ(f.CheckCount, e.checkCount);
        // CheckEntries is flat, three bytes per entry, so 100 entries make 300 bytes.
        EXPECT_EQ(f.CheckEntries.size(), e.checkCount * 3);
        EXPECT_EQ(f.DataStart, e.dataStart);
    }
}

TEST(HeaderRecordsTest, HeaderIdAndGuards)
{
    // Spelled out as literals, so that a mistake in the fixture's own Guarded shows here. 0x06 is
    // 00000110, its complement 0xF9, its bits reversed 01100000 or 0x60, and the complement of
    // that 0x9F. 0x18 reads the same both ways, so its two pairs are equal.
    EXPECT_EQ(testing_support::Guarded(0x18), (Bytes{0x18, 0xE7, 0x18, 0xE7}));
    EXPECT_EQ(testing_support::Guarded(0x01), (Bytes{0x01, 0xFE, 0x80, 0x7F}));
    EXPECT_EQ(testing_support::Guarded(0x06), (Bytes{0x06, 0xF9, 0x60, 0x9F}));
    EXPECT_EQ(testing_support::Guarded(0x03), (Bytes{0x03, 0xFC, 0xC0, 0x3F}));
    TempDir dir;
    TFile f;
    ASSERT_EQ(f.LoadFile(dir.Write("fw.mot", SFile::S2().Header(0x01, "X").Run(0x1000, 4).Term().Text())), 0);
    EXPECT_EQ(f.HeaderID, 0x01);
}

TEST(HeaderRecordsTest, CheckEntriesKeepFileOrderUpTo100)
{
    TempDir dir;
    TFile f;
    ASSERT_EQ(f.LoadFile(dir.Write(
                  "fw.mot", SFile::S2().Header().Info(Tag3(60)).Info(Tag3(50, 100)).Run(0x1000, 4).Term().Text())),
              0);
    // 60 + 50 = 110 entries arrive; the last ten of the second record are dropped without failing
    // the load.
    ASSERT_EQ(f.CheckCount, 100u);
    EXPECT_EQ(f.CheckEntries[0], 0);
    // Entry n starts at byte 3 * n, so this is the last entry of the first record.
    EXPECT_EQ(f.CheckEntries[59 * 3], 59);
    EXPECT_EQ(f.CheckEntries[60 * 3], 100);      // first of the second record
    EXPECT_EQ(f.CheckEntries[99 * 3], 100 + 39); // its 40th
    EXPECT_EQ(f.CheckEntries[99 * 3 + 2], 0x40 + 39);
}

TEST(FirmFileTest, FilledFromImage)
{
    TempDir dir;
    const std::string texts = std::string("V2.00\0QV-K4500II\0", 17);
    const std::string path = dir.Write("FW.mot",
                                       SFile::S2()
                                           .Header(0x18, "MAIN")
                                           .Info(testing_support::Tag6('M', 4, texts))
                                           .Info(Tag3(2))
                                           .Run(0x1000, 300)
                                           .Term()
                                           .Text());
    TFirmFile e;
    ASSERT_EQ(LoadFirmFile(path, e), kLoadOk);
    EXPECT_EQ(e.FilePath, path);
    EXPECT_EQ(e.FileName, "FW.mot");
    EXPECT_EQ(e.FileExt, "mot");
    EXPECT_EQ(e.FormatCode, kFormatS2);
    EXPECT_EQ(e.Title, "MAIN");
    EXPECT_EQ(e.HeaderID, 0x18);
    EXPECT_EQ(e.FileType, 'M');
    EXPECT_EQ(e.VerID, 4);
    EXPECT_EQ(e.VerStr, "V2.00");
    EXPECT_EQ(e.PtrName, "QV-K4500II");
    EXPECT_EQ(e.HasInfo06, 1);
    EXPECT_EQ(e.TrueMain, 1);
    EXPECT_EQ(e.CheckCount, 2u);
    EXPECT_EQ(e.CheckEntries.size(), 6u);
    // Stays 0 here, although TFile counts 3 for a header and two information records.
    EXPECT_EQ(e.DataStart, 0u);
    EXPECT_EQ(e.Valid, 0);
    EXPECT_EQ(e.Expanded, 0);
    // Header, two information records, the 300 data bytes as 250 + 50, terminator. The source
    // holds them in ten records of up to 32 bytes, so this counts the records after regrouping.
    EXPECT_EQ(e.RecordCount, 1u + 2u + 2u + 1u);

    // Without information records; and a failed load leaves the defaults.
    TFirmFile plain;
    ASSERT_EQ(LoadFirmFile(dir.Write("p.mot", SFile::S2().Header().Run(0x1000, 8).Term().Text()), plain), 0);
    EXPECT_EQ(plain.FileType, 'M');
    // This 0 comes from the load: an object whose load failed keeps 255, as checked below.
    EXPECT_EQ(plain.VerID, 0);
    EXPECT_EQ(plain.HasInfo06, 0);
    EXPECT_EQ(plain.TrueMain, 0);
    EXPECT_TRUE(plain.CheckEntries.empty());
    TFirmFile failed;
    EXPECT_EQ(LoadFirmFile(dir.Path() + "/missing.mot", failed), kLoadFileError);
    EXPECT_EQ(failed.FileSize, 0xFFFFFFFFu);
    EXPECT_EQ(failed.VerID, 255);
    EXPECT_EQ(failed.FileType, 'M');

    // A kind 'F' file is never a main program.
    TFirmFile kindF;
    ASSERT_EQ(LoadFirmFile(dir.Write("f.mot",
                                     SFile::S2()
                                         .Header()
                                         .Info(testing_support::Tag6('M', 4, texts))
                                         .Info(Tag1('C'))
                                         .Run(0x1000, 8)
                                         .Term()
                                         .Text()),
                           kindF),
              0);
    EXPECT_EQ(kindF.FileType, 'F');
    EXPECT_EQ(kindF.TrueMain, 0);
}

} // namespace
} // namespace qv
