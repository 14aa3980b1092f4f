// The property box's texts of a firmware list entry.
#include <gtest/gtest.h>

#include "flashtool/core/file_info.h"
#include "flashtool/core/message_table.h"

namespace qv {
namespace {

// The first three members are the bytes of one check entry, in the order in which they are stored.
struct EntryCase {
    std::uint8_t item, op, value;
    const char* text; // label and comparison, as one line shows them
};

TEST(FileInfo, CheckEntryLines)
{
    // Operators 0 to 3 compare in hexadecimal, 4 and 5 test bits against the value or against
    // zero, and 6 and 7 are >= and <= in decimal. The ROM items 20 to 29 show a size instead: 84h
    // loses its top bit and reads 4MB, and 90h reads 16MB. Items 40 and 45 have no label of their
    // own and show Unknown.
    const EntryCase cases[] = {
        {0, 0, 0x18, "Main PtrID == 18h"},       {20, 2, 0x84, "Main ROM >= 4MB"}, // the top bit is no part of the size
        {13, 1, 0x0A, "Version Info3 != 0Ah"},   {24, 3, 0x02, "Sub4 ROM <= 2MB"},
        {45, 0, 0x01, "Unknown == 01h"},         {5, 4, 0x81, "Main Info5  & 81h == 81h"},
        {10, 5, 0x10, "Boot VerID  & 10h == 0"}, {21, 4, 0x83, "Sub1 ROM  & 3MB == 3MB"},
        {29, 5, 0x01, "Sub9 ROM  & 1MB == 0"},   {11, 6, 0x20, "Version Info1 >= 32"}, // decimal, no unit
        {19, 7, 0xFF, "Version Info9 <= 255"},   {22, 6, 0x90, "Sub2 ROM >= 16MB"},
        {33, 1, 0xA0, "DipSwitch 33 != A0h"},    {39, 8, 0x00, "DipSwitch 39 "}, // no such operator: the label alone
        {40, 2, 0x00, "Unknown >= 00h"},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> entry{c.item, c.op, c.value};
        // The count line comes first, and each line ends in \r\n, even the last.
        EXPECT_EQ(CheckEntriesText(1, entry), std::string("Count=1\r\n") + c.text + "\r\n")
            << int(c.item) << "," << int(c.op);
    }
}

TEST(FileInfo, SwitchEntriesSpellOutEverySwitch)
{
    // Item 30 covers switches 1-1 to 1-7, lowest bit first. 05h has bits 0 and 2 set, so 1-1 and
    // 1-3 are ON. An empty line closes the entry.
    EXPECT_EQ(CheckEntriesText(1, {30, 0, 0x05}),
              "Count=1\r\n"
              "DipSwitch == 05h  1-1 ON\r\n"
              "  1-2 OFF\r\n  1-3 ON\r\n  1-4 OFF\r\n  1-5 OFF\r\n  1-6 OFF\r\n"
              "  1-7 OFF\r\n"
              "\r\n");
    // Item 31 carries on at 1-8 and runs to 2-6: 41h has bits 0 and 6 set, which are its first and
    // last switch. Item 32 has only 2-7 and 2-8, so of FEh just the two lowest bits count, OFF and
    // ON. ON and OFF spell out the value itself, even where the operator is !=.
    EXPECT_EQ(CheckEntriesText(2, {31, 1, 0x41, 32, 0, 0xFE}),
              "Count=2\r\n"
              "DipSwitch != 41h  1-8 ON\r\n  2-1 OFF\r\n  2-2 OFF\r\n  2-3 OFF\r\n  2-4 OFF\r\n  2-5 OFF\r\n"
              "  2-6 ON\r\n\r\n"
              "DipSwitch == FEh  2-7 OFF\r\n  2-8 ON\r\n\r\n");
}

TEST(FileInfo, CountWithoutEntriesAndShortEntryBytes)
{
    EXPECT_EQ(CheckEntriesText(0, {}), "Count=0\r\n");
    // A count beyond the bytes present names the count, lists what is there.
    EXPECT_EQ(CheckEntriesText(3, {0, 0, 0x18, 20}), "Count=3\r\nMain PtrID == 18h\r\n");
}

TEST(FileInfo, PropertyTextsBadgeAndCaption)
{
    TFirmFile e;
    e.FileName = "MAIN.MOT";
    e.FilePath = "/fw/MAIN.MOT";
    e.Title = "Main firmware";
    e.FileType = 'F';
    e.PtrName = "QV-100";
    e.HeaderID = 0x18;
    e.VerStr = "1.02";
    // 255 stands for no version number and gives an empty text; 254, tried further down, is shown
    // as a number.
    e.VerID = 255;
    e.FileSize = 1234567;
    e.FileDateYMD = "2006/01/09 08:05";
    e.FileDateMDY = "01/09/2006 08:05";
    // HasInfo06 was not set here, and its default together with kind F gives the F badge.
    EXPECT_EQ(FileInfoBadge(e), FileBadge::F);
    auto t = FileInfoTexts(e, kLangEnglish);
    EXPECT_EQ(t[0], "Main firmware");
    EXPECT_EQ(t[1], "Main program");
    EXPECT_EQ(t[2], "QV-100");
    EXPECT_EQ(t[3], "18 h");
    EXPECT_EQ(t[4], "1.02");
    EXPECT_EQ(t[5], "");
    EXPECT_EQ(t[6], "1,234,567 byte");
    EXPECT_EQ(t[7], "01/09/2006 08:05");
    EXPECT_EQ(t[8], "/fw/MAIN.MOT");
    EXPECT_EQ(t[9], "Count=0\r\n");
    EXPECT_EQ(FileInfoCaption(e, kLangEnglish), "About MAIN.MOT");
    EXPECT_EQ(FileInfoCaption(e, kLangJapanese), "MAIN.MOTのプロパティ");
    EXPECT_EQ(FileInfoTexts(e, kLangJapanese)[7], "2006/01/09 08:05");

    e.VerID = 254;
    // A value below 10h keeps its leading zero, so the header always takes two digits.
    e.HeaderID = 0x0A;
    EXPECT_EQ(FileInfoTexts(e, kLangEnglish)[5], "254");
    EXPECT_EQ(FileInfoTexts(e, kLangEnglish)[3], "0A h");

    struct BadgeCase {
        char kind;
        std::uint8_t info06;
        FileBadge badge;
        const char* type;
    };
    // Badges R, B and M need HasInfo06 set, while F needs it clear. The type text depends on the
    // kind alone, and kinds M and F share one.
    const BadgeCase badges[] = {
        {'R', 1, FileBadge::R, "Boot rewrite program"},
        {'B', 1, FileBadge::B, "Boot program"},
        {'M', 1, FileBadge::M, "Main program"},
        {'F', 1, FileBadge::None, "Main program"},
        {'R', 0, FileBadge::None, "Boot rewrite program"},
        {'M', 0, FileBadge::None, "Main program"},
    };
    for (const auto& b : badges) {
        e.FileType = b.kind;
        e.HasInfo06 = b.info06;
        EXPECT_EQ(FileInfoBadge(e), b.badge) << b.kind << int(b.info06);
        // Asked for in Japanese, the type text is still English; the language changes the date and
        // the caption.
        EXPECT_EQ(FileInfoTexts(e, kLangJapanese)[1], b.type) << b.kind;
    }
}

TEST(FileInfo, FileSizeGroups)
{
    EXPECT_EQ(FileSizeText(0), "0 byte");
    EXPECT_EQ(FileSizeText(999), "999 byte");
    EXPECT_EQ(FileSizeText(1000), "1,000 byte");
    // The largest 32-bit value must come out unsigned and with all three separators.
    EXPECT_EQ(FileSizeText(4294967295u), "4,294,967,295 byte");
}

} // namespace
} // namespace qv
