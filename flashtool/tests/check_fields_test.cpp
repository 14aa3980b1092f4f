// The check sheet's number formats, proposed names, header record and title.
#include <gtest/gtest.h>

#include "flashtool/core/check_fields.h"
#include "flashtool/core/check_numbers.h"
#include "flashtool/core/check_texts.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/read_back.h"
#include "platform/text_codec.h"

namespace qv {
namespace {

// A start address is exactly eight hexadecimal digits: seven or nine characters fail on length.
// "-0100000" has the right length and must still fail, so a number parser that accepts a sign
// would not do.
TEST(CheckNumbers, StartAddress)
{
    struct Case {
        const char* text;
        StartCheck check;
        std::uint32_t value;
    } const cases[] = {
        {"00100000", StartCheck::Ok, 0x00100000},  {"fffffffe", StartCheck::Ok, 0xFFFFFFFE},
        {"0010000", StartCheck::NotEightChars, 0}, {"001000000", StartCheck::NotEightChars, 0},
        {"", StartCheck::NotEightChars, 0},        {"0010000G", StartCheck::NotHex, 0},
        {"-0100000", StartCheck::NotHex, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t v = 0;
        EXPECT_EQ(ParseStartAddress(c.text, v), c.check) << c.text;
        // The value is compared only for accepted texts; what a refusal leaves in v is not fixed
        // by this test.
        if (c.check == StartCheck::Ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// The two notations have different rules. Hexadecimal takes up to eight digits and reads an empty
// text as 0. Decimal is a signed 32-bit number kept as its bit pattern, so "-1" gives 0xFFFFFFFF,
// while "4294967295" is refused although it would fit unsigned, and an empty text is refused too.
TEST(CheckNumbers, Length)
{
    struct Case {
        const char* text;
        bool hex;
        LengthCheck check;
        std::uint32_t value;
    } const cases[] = {
        {"1A", true, LengthCheck::Ok, 0x1A},
        {"0", true, LengthCheck::Ok, 0},
        {"", true, LengthCheck::Ok, 0},
        {"FFFFFFFF", true, LengthCheck::Ok, 0xFFFFFFFF},
        {"123456789", true, LengthCheck::TooLong, 0},
        {"1G", true, LengthCheck::NotHex, 0},
        {"123", true, LengthCheck::Ok, 0x123}, // odd length filled on the left
        {"256", false, LengthCheck::Ok, 256},
        {"-1", false, LengthCheck::Ok, 0xFFFFFFFF},
        {"-2147483648", false, LengthCheck::Ok, 0x80000000},
        {"2147483647", false, LengthCheck::Ok, 0x7FFFFFFF},
        {"2147483648", false, LengthCheck::NotWhole, 0},
        {"4294967295", false, LengthCheck::NotWhole, 0},
        {"12.5", false, LengthCheck::NotWhole, 0},
        {"", false, LengthCheck::NotWhole, 0},
        {"-", false, LengthCheck::NotWhole, 0},
        {"1A", false, LengthCheck::NotWhole, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t v = 0;
        EXPECT_EQ(ParseLength(c.text, c.hex, v), c.check) << c.text;
        if (c.check == LengthCheck::Ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// Each pair must convert in both directions, so hexadecimal results are always eight digits and
// values from 80000000 up turn negative in decimal. The length limit follows the notation switched
// to: 10 for decimal, 8 for hexadecimal.
TEST(CheckNumbers, LengthSwitchesBothWays)
{
    struct Case {
        const char* hex;
        const char* decimal;
    } const cases[] = {
        {"0000001A", "26"},        {"FFFFFFFF", "-1"}, {"80000000", "-2147483648"},
        {"075BCD15", "123456789"}, {"00000000", "0"},
    };
    for (const Case& c : cases) {
        const LengthSwitch d = LengthToDecimal(c.hex);
        EXPECT_EQ(d.check, LengthCheck::Ok) << c.hex;
        EXPECT_EQ(d.text, c.decimal);
        EXPECT_EQ(d.maxLength, 10);
        const LengthSwitch h = LengthToHex(c.decimal);
        EXPECT_EQ(h.text, c.hex);
        EXPECT_EQ(h.maxLength, 8);
    }
    EXPECT_EQ(LengthToDecimal("1A").text, "26") << "a short text is filled on the left";

    // A refused hexadecimal text is replaced by "0" and the limit stays at the 8 of the
    // hexadecimal field. The decimal direction below differs: it leaves the refused text in place.
    const LengthSwitch tooLong = LengthToDecimal("123456789");
    EXPECT_EQ(tooLong.check, LengthCheck::TooLong);
    EXPECT_EQ(tooLong.text, "0");
    EXPECT_EQ(tooLong.maxLength, 8);
    const LengthSwitch notHex = LengthToDecimal("XYZ");
    EXPECT_EQ(notHex.check, LengthCheck::NotHex);
    EXPECT_EQ(notHex.text, "0");
    const LengthSwitch notWhole = LengthToHex("12.5");
    EXPECT_EQ(notWhole.check, LengthCheck::NotWhole);
    EXPECT_EQ(notWhole.text, "12.5") << "the field keeps its text";
}

TEST(CheckFields, ProposedNames)
{
    EXPECT_EQ(ProposedReadBackName("P1", 0x00100000, 256, false), "P1_Address00100000h_length256.mot");
    EXPECT_EQ(ProposedReadBackName("P1", 0x00100000, 256, true), "P1_Address00100000h_length00000100h.mot");
    // The decimal form of the length is signed here as well, so 0x80000000 appears with a minus
    // sign.
    EXPECT_EQ(ProposedReadBackName("P1", 0xABCDEF01, 0x80000000, false), "P1_AddressABCDEF01h_length-2147483648.mot");
    // Without a model name there is no proposal at all, not a name that starts with the address.
    EXPECT_EQ(ProposedReadBackName("", 0x1000, 16, true), "");
    EXPECT_EQ(ProposedReadBackName("../x/y", 0, 1, true), ".._x_y_Address00000000h_length00000001h.mot")
        << "the printer's model name never makes a path";
    // A model name the printer may send: too long, not UTF-8, a character across
    // the cut. The 37 bytes after it leave 218 for the model name.
    const struct {
        std::string model;
        // What must remain of the model name before "_Address". Bytes that are not valid UTF-8 and
        // zero bytes each become one "_", so the broken two-byte end of the second case gives two.
        std::string stem;
    } odd[] = {
        {std::string(300, 'A'), std::string(218, 'A')},
        {"\xFF\xFEQV\xE3\x81", "__QV__"},
        {"Q" + std::string(3 * 80, '\0'), "Q" + std::string(217, '_')},
        {"Q" +
             [] {
                 std::string s;
                 for (int i = 0; i < 80; ++i)
                     s += "\xE3\x81\x82"; // あ
                 return s;
             }(),
         "Q" +
             [] {
                 std::string s;
                 // "Q" and 72 characters of three bytes make 217 bytes. A 73rd would end at 220,
                 // past the 218 available, so it is dropped whole and the file name comes to 254
                 // bytes.
                 for (int i = 0; i < 72; ++i)
                     s += "\xE3\x81\x82";
                 return s;
             }()},
    };
    for (const auto& c : odd) {
        const std::string name = ProposedReadBackName(c.model, 0, 1, true);
        EXPECT_EQ(name, c.stem + "_Address00000000h_length00000001h.mot");
        // 255 bytes is the usual limit of a file name on common file systems; the first case
        // reaches it exactly with 218 + 37.
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(IsValidUtf8(name));
    }

    // Only a dot in the last path component starts an extension, so the one in "v1.2" stays. Both
    // slash and backslash end a folder name, and of several dots only the last counts.
    struct Case {
        const char* item;
        const char* name;
    } const cases[] = {
        {"main.mot", "main_rec.mot"},
        {"/fw/v1.2/main.mox", "/fw/v1.2/main_rec.mot"},
        {"/fw/v1.2/main", "/fw/v1.2/main_rec.mot"},
        {"C:main", "C:main_rec.mot"},
        {"C:\\fw.d\\boot.zip", "C:\\fw.d\\boot_rec.mot"},
        {"a.b.c", "a.b_rec.mot"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputDataName(c.item), c.name) << c.item;
}

TEST(CheckFields, HeaderRecordLine)
{
    // An S2 record: the count 0A covers three address bytes, six data bytes and the checksum. The
    // text "AB" is the 41 42 at the end of the data. All bytes from the count on add up to 0x489;
    // the low byte 89 inverted gives the checksum 76.
    EXPECT_EQ(HeaderRecordLine("29", "FFFF00", "AB"), "S20AFFFF0029D6946B414276");
    EXPECT_EQ(HeaderRecordLine("20", "FFFE00", ""), "S208FFFE0020DF04FBFC");
    // 247 characters fill the record: 3 address bytes, 4 fixed data bytes, 247 of text and 1
    // checksum make 255, the most a one-byte count can hold.
    const std::string full = HeaderRecordLine("29", "FFFF00", std::string(247, 'T'));
    EXPECT_EQ(full.substr(0, 4), "S2FF");
    EXPECT_EQ(full.size(), 4 + 2 * 255u);
    // Typed as they stand; a pair that is not hexadecimal counts as FF.
    EXPECT_EQ(HeaderRecordLine("zz", "FFFF00", ""), HeaderRecordLine("FF", "FFFF00", ""));
}

TEST(CheckFields, CommTestTitleAndId)
{
    EXPECT_EQ(CommTestTitle("P1", "1.00", true, 0x00100000, 256, false),
              "P1 Version 1.00  (Address 00100000h, Length 256)");
    EXPECT_EQ(CommTestTitle("P1", "1.00", true, 0x00100000, 256, true),
              "P1 Version 1.00  (Address 00100000h, Length 00000100h)");
    EXPECT_EQ(CommTestTitle("P1", "1.00", false, 0, 0, true), "P1 Version 1.00");
    // A missing model name or version gives an empty title, even when an address and length are
    // there to show.
    EXPECT_EQ(CommTestTitle("", "1.00", true, 1, 1, true), "");
    EXPECT_EQ(CommTestTitle("P1", "", true, 1, 1, true), "");
    EXPECT_EQ(CommTestPrinterId(0x29), "29");
    EXPECT_EQ(CommTestPrinterId(0x0A), "0A");
    // 0 and FF stand for no ID and give an empty text, not "00" or "FF".
    EXPECT_EQ(CommTestPrinterId(0), "");
    EXPECT_EQ(CommTestPrinterId(0xFF), "");
}

TEST(ReadBackValues, RequestProgressAndSpeeds)
{
    // Address and length follow the first three bytes with their low byte first. The explicit 11
    // is needed because the request contains zero bytes, at which a plain C string would end.
    EXPECT_EQ(MemoryReadRequest(0x00001000, 0x20), std::string("\x1C\x2B\x00\x00\x10\x00\x00\x20\x00\x00\x00", 11));
    // The first argument is what is still left, the second the whole length. The result is rounded
    // up: one byte read already gives 1, and 0x80000000 bytes read of 0xFFFFFFFF is just over half
    // and gives 501. So 1000 can appear with a byte still to come.
    EXPECT_EQ(ReadBackPermille(0xFFFFFFFFu, 0xFFFFFFFFu), 0);
    EXPECT_EQ(ReadBackPermille(0xFFFFFFFEu, 0xFFFFFFFFu), 1) << "no overflow for any 32-bit length";
    EXPECT_EQ(ReadBackPermille(1, 0xFFFFFFFFu), 1000);
    EXPECT_EQ(ReadBackPermille(0x7FFFFFFF, 0xFFFFFFFFu), 501);
    EXPECT_EQ(ReadBackPermille(0, 16), 1000);
    EXPECT_EQ(PermilleText(0), "0.0 %");
    EXPECT_EQ(PermilleText(123), "12.3 %");
    EXPECT_EQ(PermilleText(1000), "100.0 %");
    EXPECT_EQ(SpeedOfCode(0), 110);
    EXPECT_EQ(SpeedOfCode(6), 9600);
    EXPECT_EQ(SpeedOfCode(14), 256000);
    // Codes outside 0 to 14 give 0. That includes -1, which WriterReadBack::SerialSpeedCode
    // returns when there is no serial port control.
    EXPECT_EQ(SpeedOfCode(15), 0);
    EXPECT_EQ(SpeedOfCode(-1), 0);
}

TEST(CheckTexts, BothLanguages)
{
    EXPECT_EQ(GetCheckText(CheckText::UploadSuccessful, kLangEnglish), "Upload was successful.");
    EXPECT_EQ(GetCheckText(CheckText::UploadSuccessful, kLangJapanese), "アップロードに成功しました");
    EXPECT_EQ(GetCheckText(CheckText::SendCmdError, kLangJapanese), "Send cmd error ");
    // The next two Japanese texts differ only by a blank before "32bit", so they are separate
    // entries and must not be merged.
    EXPECT_EQ(GetCheckText(CheckText::TestStartNot32Bit, kLangJapanese), "開始アドレスは32bitで指定してください");
    EXPECT_EQ(GetCheckText(CheckText::UploadStartNot32Bit, kLangJapanese), "開始アドレスは 32bitで指定してください");
    // The unresolved system language gives the English text here.
    EXPECT_EQ(GetCheckText(CheckText::SetFirmwareFile, kLangSystem), "Please set firmware file.");
    EXPECT_EQ(CommTestCheckBoxCaption(kLangEnglish, "QVBOOT", "QVRESET"), "CommTest does not do QVBOOT,QVRESET.");
    EXPECT_EQ(CommTestCheckBoxCaption(kLangJapanese, "QVBOOT", "QVRESET"), "通信テストでQVBOOT、QVRESETしない");
}

} // namespace
} // namespace qv
