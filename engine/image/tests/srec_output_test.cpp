/*
 * Checks SaveOutputData, which loads an S-record file and writes it again with the data regrouped
 * into records of up to 250 bytes. A table covers the status and the two record counts for good
 * and bad input, and further tests compare the written lines, convert a result a second time and
 * look at what a failure leaves on disk. The last test has the srecord tools compare input and
 * output, and is skipped where they are not installed. Each test works in a temporary folder of
 * its own.
 */
#include "engine/image/srec_output.h"

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "engine/image/firmware_image.h"
#include "engine/image/tests/srec_fixture.h"

namespace qv {
namespace {

using testing_support::Bytes;
using testing_support::SFile;
using testing_support::TempDir;

// Splits at CR LF and drops the line ends. It returns a value, so it cannot use ASSERT; it reports
// a missing line end with EXPECT and stops, or end + 2 would be computed from npos.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        if (end == std::string::npos)
            break;
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

TEST(SaveOutputDataTest, StatusAndCounts)
{
    struct Case {
        const char* name;
        std::string text;
        SaveOutputStatus status;
        int before;
        int after;
    };
    // A value that no count can have, so a count still equal to it was not written.
    const int kUnset = -7;
    // Twelve records with header and terminator are 14, and 384 = 250 + 134 leaves 4. The 600
    // bytes of the S3 file are 19 records before and 3 after, plus two each. An S0 line is in
    // neither count. Errors 4, 6 and 7 come up after the records are counted, so before is set and
    // after is not. The long header has 4 + 247 = 251 bytes, which still fits an S2 line but is
    // one over the limit.
    const std::vector<Case> cases = {
        {"twelve 32-byte records become 250 + 134", SFile::S2().Header().Run(0x1000, 384).Term().Text(),
         SaveOutputStatus::Ok, 14, 4},
        {"S0 header line dropped", "S00600004844521B\r\n" + SFile::S2().Header().Run(0x1000, 64).Term().Text(),
         SaveOutputStatus::Ok, 4, 3},
        {"comment with Size ignored", "; Size 64\r\n" + SFile::S2().Header().Run(0x1000, 64).Term().Text(),
         SaveOutputStatus::Ok, 4, 3},
        {"S3 file", SFile::S3().Header().Run(0x20000000, 600).Term().Text(), SaveOutputStatus::Ok, 21, 5},
        {"empty file", "", SaveOutputStatus::CannotOpen, kUnset, kUnset},
        {"no records", "hello\r\n", SaveOutputStatus::FormatError, kUnset, kUnset},
        {"missing terminator", SFile::S2().Header().Run(0x1000, 64).Text(), SaveOutputStatus::FormatError, kUnset,
         kUnset},
        {"S1 and S9", SFile::S1().Rec(0x100, {1, 2}).Term().Text(), SaveOutputStatus::FormatS1, kUnset, kUnset},
        {"letter G in the data", SFile::S2().Header().Line("S2080010400102G304AB").Term().Text(),
         SaveOutputStatus::FormatError3, kUnset, kUnset},
        {"bad checksum", SFile::S2().Header().Line("S2080010400102030400").Term().Text(),
         SaveOutputStatus::FormatError3, kUnset, kUnset},
        {"header guards wrong", SFile::S2().Rec(0, {0x18, 0xE7, 0x18, 0xE6}).Run(0x1000, 4).Term().Text(),
         SaveOutputStatus::FormatError6, 3, kUnset},
        {"header of 251 bytes",
         SFile::S2().Rec(0, testing_support::HeaderData(0x18, std::string(247, 'T'))).Run(0x1000, 4).Term().Text(),
         SaveOutputStatus::FormatError4, 3, kUnset},
        {"information records, then terminator", SFile::S2().Header().Info(testing_support::Guarded(9)).Term().Text(),
         SaveOutputStatus::FormatError7, 3, kUnset},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.Path() + "/out.mot";
        // Removes the file of the previous row; otherwise the stat below could find that one.
        std::remove(out.c_str());
        int before = kUnset;
        int after = kUnset;
        // The input is named .dat, so the conversion must accept an extension other than .mot.
        EXPECT_EQ(SaveOutputData(dir.Write("in.dat", c.text), out, before, after), c.status);
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(after, c.after);
        struct stat st {};
        // The output exists exactly when the status is Ok.
        EXPECT_EQ(::stat(out.c_str(), &st) == 0, c.status == SaveOutputStatus::Ok);
    }
}

TEST(SaveOutputDataTest, WritesTheRecordsAsSent)
{
    TempDir dir;
    const std::string out = dir.Path() + "/out.mot";
    int before = 0, after = 0;
    // The S0 line ends in LF and the others in CR LF, so the input mixes line ends while Lines
    // demands CR LF throughout the output.
    ASSERT_EQ(
        SaveOutputData(
            dir.Write("in.mot", "S00600004844521B\n" + SFile::S2().Header(0x18, "T").Run(0x1000, 384).Term().Text()),
            out, before, after),
        SaveOutputStatus::Ok);
    const auto lines = Lines(testing_support::ReadAll(out));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], testing_support::SRec('2', 0, testing_support::HeaderData(0x18, "T")));
    // 0xFE is 254: three address bytes, 250 data bytes and the checksum.
    EXPECT_EQ(lines[1].substr(0, 4), "S2FE");
    const Bytes data = testing_support::Pattern(384);
    EXPECT_EQ(lines[1], testing_support::SRec('2', 0x1000, Bytes(data.begin(), data.begin() + 250)));
    // The second record starts where the first one ended and holds the remaining 134 bytes.
    EXPECT_EQ(lines[2], testing_support::SRec('2', 0x1000 + 250, Bytes(data.begin() + 250, data.end())));
    EXPECT_EQ(lines[3], "S804000000FB");
    // 14 records became 4; the S0 line is not counted.
    EXPECT_EQ(after - before, -10);
}

TEST(SaveOutputDataTest, RoundTrip)
{
    TempDir dir;
    const std::string texts = std::string("V1\0QV\0", 6);
    // Records of 37 bytes do not divide 250, so the conversion has to split source records. The
    // ten bytes at 0x8000 lie behind a gap and cannot join the run before them, which ends at
    // 0x1BB7.
    const std::string source = dir.Write("fw.mot",
                                         SFile::S2()
                                             .Header()
                                             .Info(testing_support::Tag6('M', 1, texts))
                                             .Run(0x1000, 3000, 37)
                                             .Run(0x8000, 10)
                                             .Term(0x1000)
                                             .Text());
    int before = 0, after = 0;
    ASSERT_EQ(SaveOutputData(source, dir.Path() + "/a.mot", before, after), SaveOutputStatus::Ok);
    // The first result is already grouped, so converting it again must change neither a byte nor
    // the record count.
    ASSERT_EQ(SaveOutputData(dir.Path() + "/a.mot", dir.Path() + "/b.mot", before, after), SaveOutputStatus::Ok);
    EXPECT_EQ(testing_support::ReadAll(dir.Path() + "/a.mot"), testing_support::ReadAll(dir.Path() + "/b.mot"));
    EXPECT_EQ(before, after);

    TFile original, converted;
    ASSERT_EQ(original.LoadFile(source), kLoadOk);
    ASSERT_EQ(converted.LoadFile(dir.Path() + "/a.mot"), kLoadOk);
    // The loader groups the data too, so the source and its conversion must give the same image,
    // record by record.
    ASSERT_EQ(original.RecordCount, converted.RecordCount);
    for (std::uint32_t i = 0; i < original.RecordCount; ++i) {
        const auto a = original.RecordBytes(i);
        const auto b = converted.RecordBytes(i);
        // The form with four iterators also compares the lengths, so a shorter record does not
        // pass as a prefix.
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "record " << i;
    }
}

TEST(SaveOutputDataTest, FailureLeavesTheOutputAlone)
{
    TempDir dir;
    // Existing content, to show that a failed conversion does not truncate or replace the file.
    const std::string out = dir.Write("out.mot", "previous");
    int before = 1, after = 2;
    EXPECT_EQ(SaveOutputData(dir.Write("bad.mot", SFile::S2().Header().Line("S2080010400102G304AB").Term().Text()), out,
                             before, after),
              SaveOutputStatus::FormatError3);
    EXPECT_EQ(testing_support::ReadAll(out), "previous");
    // The output cannot be written: a missing folder, or a folder in the output's place.
    const std::string good = dir.Write("good.mot", SFile::S2().Header().Run(0x1000, 8).Term().Text());
    EXPECT_EQ(SaveOutputData(good, dir.Path() + "/missing/out.mot", before, after), SaveOutputStatus::CannotWrite);
    ASSERT_EQ(::mkdir((dir.Path() + "/folder.mot").c_str(), 0700), 0);
    EXPECT_EQ(SaveOutputData(good, dir.Path() + "/folder.mot", before, after), SaveOutputStatus::CannotWrite);
    // after still has its starting value, although the input of the two failed writes was good.
    EXPECT_EQ(after, 2);
    EXPECT_EQ(SaveOutputData(dir.Path() + "/none.mot", out, before, after), SaveOutputStatus::CannotOpen);
    // Nothing but what the test wrote is left behind.
    std::string listing;
    // -A also lists names that start with a dot, so a hidden temporary file left by a failed write
    // would appear.
    FILE* ls = ::popen(("ls -A '" + dir.Path() + "'").c_str(), "r");
    char buf[256];
    while (ls && std::fgets(buf, sizeof buf, ls))
        listing += buf;
    if (ls)
        ::pclose(ls);
    // Relies on ls sorting by name. The missing folder must not have been created either.
    EXPECT_EQ(listing, "bad.mot\nfolder.mot\ngood.mot\nout.mot\n");
}

TEST(SaveOutputDataTest, Messages)
{
    EXPECT_STREQ(SaveOutputMessage(SaveOutputStatus::CannotOpen), " [Error] Can't open file.\r\n[Format Check] NG");
    EXPECT_STREQ(SaveOutputMessage(SaveOutputStatus::FormatError), " [Error] Format Error.\r\n[Format Check] NG");
    // The S1 message differs in form: no leading blank and no line with the check result.
    EXPECT_STREQ(SaveOutputMessage(SaveOutputStatus::FormatS1), "[Error] Format Error");
    EXPECT_STREQ(SaveOutputMessage(SaveOutputStatus::FormatError3), " [Error] Format Error3\r\n[Format Check] NG");
    EXPECT_STREQ(SaveOutputMessage(SaveOutputStatus::FormatError7), " [Error] Format Error7\r\n[Format Check] NG");
    EXPECT_STREQ(SaveOutputMessage(SaveOutputStatus::Ok), "ファイルへの出力が終了しました");
}

// The name goes into the shell command unquoted, so pass plain tool names.
bool HaveTool(const char* name)
{
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// std::system returns a wait status, not the exit code. The result is -1 when the shell did not
// exit normally.
int Shell(const std::string& cmd)
{
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An independent reader agrees with the conversion on a generated file of several megabytes.
TEST(SaveOutputDataTest, CrossCheckWithSrecord)
{
    if (!HaveTool("srec_cat") || !HaveTool("srec_cmp")) {
        GTEST_SKIP() << "srec_cat / srec_cmp (package srecord) not installed";
    }
    TempDir dir;
    const std::string data = dir.Path() + "/data.mot";
    // Three random regions with gaps, records of 32 bytes, an S8 entry address of 0x10000.
    ASSERT_EQ(Shell("srec_cat -generate 0x010000 0x190000 -random -generate 0x300011 0x480000 -random "
                    "-generate 0x600000 0x600003 -random -o '"
                    + data
                    + "' -motorola -address-length=3 -disable=header -disable=data-count "
                      "-execution-start-address=0x10000 -obs=32 2>/dev/null"),
              0);
    // The generated file has no header, so one with valid guards is put in front. Its ten bytes at
    // address 0 stay clear of the random regions, which start at 0x10000.
    const std::string source = dir.Write("in.mot",
                                         testing_support::SRec('2', 0, testing_support::HeaderData(0x18, "XCHECK"))
                                             + "\r\n" + testing_support::ReadAll(data));
    const std::string out = dir.Path() + "/out.mot";
    int before = 0, after = 0;
    ASSERT_EQ(SaveOutputData(source, out, before, after), SaveOutputStatus::Ok);
    EXPECT_GT(before, after);
    // srec_cmp compares the contents by address and not the lines, so the different record lengths
    // do not matter.
    EXPECT_EQ(Shell("srec_cmp '" + source + "' '" + out + "' >/dev/null 2>&1"), 0);

    TFile converted;
    ASSERT_EQ(converted.LoadFile(out), kLoadOk);
    for (std::uint32_t i = 0; i < converted.RecordCount; ++i) {
        ASSERT_LE(TFile::GetDataLength(converted.Index[i].Record), 250u);
    }
    // And the check sees a real difference.
    const std::string changed = dir.Path() + "/changed.mot";
    // Drops the single byte at 0x100000, which lies inside the first region, so the comparison
    // below has to fail.
    ASSERT_EQ(Shell("srec_cat '" + out + "' -exclude 0x100000 0x100001 -o '" + changed
                    + "' -motorola -address-length=3 2>/dev/null"),
              0);
    EXPECT_NE(Shell("srec_cmp '" + source + "' '" + changed + "' >/dev/null 2>&1"), 0);
}

} // namespace
} // namespace qv
