// Frames, letters, reply judgement and texts: the protocol's fixed tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fiscal/core/code_page_857.h"
#include "fiscal/core/fiscal_frame.h"
#include "fiscal/core/status_texts.h"
#include "fiscal/core/traffic_dump.h"

namespace {

// Builds a reply by hand: STX, number, "E", data, two-digit checksum, ETX. An empty sum is filled
// in from the body, while a given one goes in untouched, so a case can carry a wrong checksum.
std::string Frame(const std::string& seq, const std::string& data, const std::string& sum = "")
{
    std::string body = seq + "E" + data;
    return "\x02" + body + (sum.empty() ? kv::StrChecksum(body) : sum) + "\x03";
}

// CheckReply gets only the bytes and their count, not the number of the request, so it cannot
// reject a reply for its sequence number.
kv::ReplyCheck Check(const std::string& bytes)
{
    return kv::CheckReply(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

} // namespace

TEST(FiscalFrame, StatusRequestVector)
{
    // 0+1+E+107401: 48+49+69+49+48+55+52+48+49 = 467.
    EXPECT_EQ(kv::StrChecksum("01E107401"), "67");
    // The literal is split because a hex escape takes in every hex digit after it: "\x0201E1"
    // would be one escape. The checksum is the byte sum modulo 100, so 467 travels as "67".
    EXPECT_EQ(kv::BuildWireFrame(1, "107401"),
              std::string("\x02"
                          "01E107401"
                          "67"
                          "\x03"));
}

TEST(FiscalFrame, SequenceRunsOneToNinetyNineAndWraps)
{
    // 0 stands before the first frame. After 99 comes 1, not 0, so the number always fits the two
    // digits of the frame.
    EXPECT_EQ(kv::NextSequence(0), 1);
    EXPECT_EQ(kv::NextSequence(1), 2);
    EXPECT_EQ(kv::NextSequence(98), 99);
    EXPECT_EQ(kv::NextSequence(99), 1);
    EXPECT_EQ(kv::TwoDigits(7), "07");
    EXPECT_EQ(kv::TwoDigits(99), "99");
}

TEST(FiscalFrame, TurkishLettersTravelAsCodePage857)
{
    struct Case {
        const char* utf8;
        unsigned char wire;
    } cases[] = {
        {"Ç", 0x80}, {"ç", 0x87}, {"Ğ", 0xA6}, {"ğ", 0xA7}, {"Ö", 0x99}, {"ö", 0x94},
        {"Ü", 0x9A}, {"ü", 0x81}, {"İ", 0x98}, {"ı", 0x8D}, {"Ş", 0x9E}, {"ş", 0x9F},
    };
    // Each letter must shrink to a single byte and come back as the same UTF-8 text. The casts
    // matter where char is signed: 0x80 would otherwise compare as -128.
    for (const auto& c : cases) {
        std::string wire = kv::ToWire(c.utf8);
        ASSERT_EQ(wire.size(), 1u) << c.utf8;
        EXPECT_EQ(static_cast<unsigned char>(wire[0]), c.wire) << c.utf8;
        EXPECT_EQ(kv::FromWire(wire), c.utf8);
    }
    EXPECT_EQ(kv::ToWire("A-z 09"), "A-z 09");
    // Other letters of the program's code page pass as their code page 1254 bytes.
    EXPECT_EQ(kv::ToWire("é"), "\xE9");
    // This letter has no byte in code page 1254, so a question mark takes its place.
    EXPECT_EQ(kv::ToWire("Ж"), "?");
}

// Every character goes out as one byte, and only the twelve letters move.
TEST(FiscalFrame, OutgoingTextKeepsEveryByteAndMapsOnlyTheLetters)
{
    // Broken UTF-8 costs one question mark per bad byte, and the ASCII after it survives.
    // Characters whose 1254 byte means a Turkish letter in 857 must not pass as that byte: "€" is
    // 0x80 there and would print as "Ç".
    const struct {
        const char* name;
        std::string utf8;
        std::string wire;
    } cases[] = {
        {"stray lead byte before ASCII",
         "\xC3"
         "A",
         "?A"},
        {"cut three-byte sequence",
         "\xE2\x82"
         "B",
         "??B"},
        {"lead byte at the end", "x\xC3", "x?"},
        {"stray continuation byte",
         "\x9E"
         "C",
         "?C"},
        {"euro sign sits where 857 keeps Ç", "€", "?"},
        {"the others of those places", "‡”˜™š¦§Ÿ", "????????"},
        {"letter beside a look-alike", "Ç€ç", "\x80?\x87"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::ToWire(c.utf8), c.wire) << c.name;
}

// BuildWireFrame is given text already converted by ToWire, so its checksum covers the bytes the
// printer receives.
TEST(FiscalFrame, ChecksumIsOverTheConvertedBytes)
{
    // "3016" line 2 "Ş": 0x9E on the wire, not the two UTF-8 bytes.
    std::string frame = kv::BuildWireFrame(5, kv::ToWire("301602Ş"));
    // STX, two number digits, "E", seven data bytes, two checksum digits and ETX make 14. The
    // letter is the last data byte, at index 10, and the checksum follows at 11.
    ASSERT_EQ(frame.size(), 1u + 2 + 1 + 7 + 2 + 1);
    EXPECT_EQ(static_cast<unsigned char>(frame[10]), 0x9E);
    unsigned sum = 0;
    // Bytes must be added unsigned. The nine ASCII bytes give 470, and 0x9E adds 158 for 628, so
    // "28"; as a signed char it would add -98 and give "72".
    for (unsigned char c : std::string("05E301602"))
        sum += c;
    sum += 0x9E;
    EXPECT_EQ(frame.substr(11, 2), kv::TwoDigits(static_cast<int>(sum % 100)));
}

TEST(FiscalFrame, TranslateCharsIsOnePassLeftToRight)
{
    // Swapping two letters shows the single pass: replacing every a first and then every b would
    // turn "abcab" into "aacaa".
    EXPECT_EQ(kv::TranslateChars("abcab", "ab", "ba"), "bacba");
}

TEST(FiscalReply, Judgement)
{
    // The rows with several STX bytes expect the last one to decide: an older frame before a good
    // one is skipped, yet a stray STX after a good one spoils the reply. Code 00 becomes 99, since
    // status 0 means success.
    const std::string good = Frame("01", "107401R1.074B30400010");
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    } cases[] = {
        {"nothing", "", -6},
        {"twelve bytes", good.substr(0, 12), -7},
        {"no STX", "x" + good.substr(1), -7},
        {"no E", good.substr(0, 3) + "X" + good.substr(4), -7},
        {"checksum", Frame("01", "107401R1.074B30400010", "00"), -8},
        {"valid", good, 0},
        {"noise with an STX first",
         std::string("\x15\x02"
                     "42E107")
             + good,
         0},
        {"an older frame first", Frame("99", "421401") + good, 0},
        {"numbered by the printer itself", Frame("57", "107401R1.074B30400010"), 0},
        {"ERR with a code", Frame("01", "ERR--12"), 12},
        {"ERR with 00", Frame("01", "ERR--00"), 99},
        {"ERR with letters", Frame("01", "ERR--XX"), 99},
        {"STX right before the end",
         good
             + "\x02"
               "1",
         -7},
        // An error frame too short to hold its code: never read from the checksum.
        {"noise, then ERR with its checksum where the code goes", "\x15\x15\x15" + Frame("01", "ERR--"), 99},
        {"noise, then ERR with one code digit", "\x15\x15\x15" + Frame("01", "ERR--1"), 99},
    };
    // In the last two rows the noise lengthens the buffer, not the frame. Without a code, the
    // checksum of "01EERR--" (489, so "89") stands where the code belongs and would read as error
    // 89; with the one digit, "1" and the "3" of "38" would read as 13.
    for (const auto& c : cases) {
        kv::ReplyCheck r = Check(c.bytes);
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.status == 0) {
            EXPECT_EQ(r.data, "107401R1.074B30400010") << c.name;
        }
    }
}

TEST(FiscalTexts, TransportStatuses)
{
    // Known statuses end with their number in brackets; the printer's own error codes, here 12 and
    // 99, get only "Hata" and the number.
    EXPECT_EQ(kv::StatusErrorText(0), "Başarılı. (0)");
    EXPECT_EQ(kv::StatusErrorText(-6), "Yanıt alınamadı. (-6)");
    EXPECT_EQ(kv::StatusErrorText(-9), "Kullanıcı iptal etti. (-9)");
    EXPECT_EQ(kv::StatusErrorText(-12), "Lütfen belgeyi çıkarın. (-12)");
    EXPECT_EQ(kv::StatusErrorText(99), "Hata 99");
    EXPECT_EQ(kv::StatusErrorText(12), "Hata 12");
    // Logo failures name themselves, not the exchange before them.
    EXPECT_EQ(kv::StatusErrorText(-91), "Logo dosyasının boyutu geçersiz. (-91)");
    EXPECT_EQ(kv::StatusErrorText(-94), "Yazıcı veri almaya hazır değil (CTS zaman aşımı). (-94)");
}

TEST(FiscalTexts, PrinterStates)
{
    // A state outside the table falls back to a label and the bare number, also when it is
    // negative.
    EXPECT_EQ(kv::FiscalMemoryStatusText(4), "Seri numarası verilmemiş. (4)");
    EXPECT_EQ(kv::FiscalMemoryStatusText(12), "Mali bellek durumu 12");
    EXPECT_EQ(kv::PrinterStatusText(1), ". (1)");
    EXPECT_EQ(kv::PrinterStatusText(9), "Belge var 2. (9)");
    EXPECT_EQ(kv::PrinterStatusText(10), "Yazıcı durumu 10");
    EXPECT_EQ(kv::EJStatusText(2), "Formatlanmamış EKÜ. (2)");
    EXPECT_EQ(kv::EJStatusText(8), "EKÜ durumu 8");
    EXPECT_EQ(kv::EJStatusText(-1), "EKÜ durumu -1");
}

TEST(TrafficDump, LineFormat)
{
    std::string bytes = "\x02"
                        "01E107401"
                        "67"
                        "\x03";
    // The stamp brings its own blanks on both sides, so nothing else separates the fields. Control
    // bytes are written out as a backslash, x and two digits.
    std::string line = kv::TrafficDump::FormatLine(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                   static_cast<int>(bytes.size()), 'W', " 20261217 040506.007 ");
    EXPECT_EQ(line, "W 20261217 040506.007 \\x0201E10740167\\x03\r\n");
    std::string stamp = kv::TrafficDump::TimeStamp();
    // Blank, 8 date digits, blank, 6 time digits, point, 3 digits of milliseconds, blank: 21 in
    // all. The clock's value is unknown, so only the fixed places are checked.
    ASSERT_EQ(stamp.size(), 21u);
    EXPECT_EQ(stamp[0], ' ');
    EXPECT_EQ(stamp[9], ' ');
    EXPECT_EQ(stamp[16], '.');
    EXPECT_EQ(stamp[20], ' ');
}
