/*
 * Turns a start's arguments into an option record, a firmware token, leftover tokens and a kind of
 * start, and checks each stage on its own. ParseOptions gets its tokens either as a vector, where
 * blanks inside an argument matter, or from a text split by Words. The tables compare the fields
 * next to the one an option sets as well, so a change that spills into another field is caught.
 * COM and LPT numbers are stored one below the typed number, the USB number as typed, and a
 * refused value leaves the start record's own value standing.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "flashtool/core/command_line.h"
#include "flashtool/tests/shell_words.h"

namespace qv {
namespace {

using testing_support::Words;

// The program name in argv[0] is dropped and the rest is joined without quoting. The joined text
// therefore cannot be split back: "/tmp/a b/Upload.ini" looks the same whether it came as one
// argument or as two.
TEST(CommandLine, JoinsArgumentsWithOneBlank)
{
    const char* argv[] = {"/opt/Romburn", "/tmp/a b/Upload.ini"};
    EXPECT_EQ(CommandLineArguments(2, argv), std::vector<std::string>{"/tmp/a b/Upload.ini"});
    EXPECT_EQ(JoinCommandLine(CommandLineArguments(2, argv)), "/tmp/a b/Upload.ini");
    const char* argv2[] = {"Romburn", "-c", "3", "fw.mot"};
    EXPECT_EQ(JoinCommandLine(CommandLineArguments(4, argv2)), "-c 3 fw.mot");
    const char* argv3[] = {"Romburn"};
    EXPECT_TRUE(CommandLineArguments(1, argv3).empty());
    EXPECT_EQ(JoinCommandLine({}), "");
}

// The shell has split the command line: each argument is taken whole, so a
// blank, a tab or a backslash in one never makes it name another file, and
// no blank in an argument reads as an option.
TEST(CommandLine, ArgumentsAreTakenAsGiven)
{
    // COMPort is zero-based, so "-c1" gives 0, which is also the start value; the rows with "-c 2"
    // or "-c2" are the ones that prove the option was read. BaudRate holds an index: 8 for 19200,
    // again the start value, and 6 for 9600.
    const struct {
        std::vector<std::string> args;
        std::int32_t COMPort, BaudRate, Negotiation;
        std::optional<std::string> firmware;
    } cases[] = {
        {{"-c1", "-b19200", " fw.mot"}, 0, 8, 0, " fw.mot"},
        {{"-c1", "-b19200", "fw.mot "}, 0, 8, 0, "fw.mot "},
        {{"-c1", "-b19200", "fw.mot\t"}, 0, 8, 0, "fw.mot\t"},
        {{"-c1", "my fw.mot"}, 0, 8, 0, "my fw.mot"},
        {{"-c", "2", "-b", "9600", "sub\\set.def"}, 1, 6, 0, "sub\\set.def"},
        {{"-n ", "fw.mot"}, 0, 8, 1, "fw.mot"},         // the blank after n takes no argument
        {{"-n\t-c2", "fw.mot"}, 1, 8, 1, "fw.mot"},     // one argument: n, a tab, then c with "2"
        {{"-c 2", "fw.mot"}, 0, 8, 0, "fw.mot"},        // " 2" is no port number
        {{"-c", "2", ""}, 1, 8, 0, ""},                 // an empty argument is kept, and names no file
        {{"-c", "2", "fw.mot", ""}, 1, 8, 0, "fw.mot"}, // and is left over after the file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const OptionStart o = ParseOptions(c.args);
        EXPECT_TRUE(o.parsed);
        EXPECT_EQ(o.record.COMPort, c.COMPort);
        EXPECT_EQ(o.record.BaudRate, c.BaudRate);
        EXPECT_EQ(o.record.Negotiation, c.Negotiation);
        EXPECT_EQ(o.firmwareToken, c.firmware);
    }
    // The empty argument after the file must survive as a token of its own, so that a caller
    // looking at the leftovers sees that something followed the file.
    EXPECT_EQ(ParseOptions({"-c", "2", "fw.mot", ""}).leftoverTokens, std::vector<std::string>{""});
}

// Scanning begins at element 1, as with argv, so the empty first element is only a placeholder.
// "-nxN" yields one letter per call, then "--" ends the scan with -1 and is itself stepped over.
// OptInd is then 3, and "-x.mot" is left as a file name although it begins with a dash.
TEST(CommandLine, GetOptGroupedFlagsUnknownAndDoubleDash)
{
    TOption o;
    InitGetopt(o);
    const std::vector<std::string> a{"", "-nxN", "--", "-x.mot"};
    std::string seen;
    for (int c; (c = GetOpt(o, a, kOptionString)) != -1;)
        seen += static_cast<char>(c);
    EXPECT_EQ(seen, "nxN"); // unknown characters come back like the others
    // Stops the test before the next line could index past the end of the vector.
    ASSERT_LT(o.OptInd, static_cast<int>(a.size()));
    EXPECT_EQ(a[o.OptInd], "-x.mot");
    EXPECT_EQ(o.OptErr, 1);
}

// One command line and the complete port record it must produce. IF tells which port option took
// effect: 0 for serial, 1 for -l, 2 for -u and 3 for -e.
struct OptionCase {
    const char* text;
    std::int32_t IF, COMPort, BaudRate, Parity, Negotiation, LPTPort, USBPort;
    std::array<std::uint8_t, 4> IP;
    const char* firmware; // nullptr: no token left for the file
};

TEST(CommandLine, OptionTable)
{
    // The address the record starts with; a row without -e must still show it afterwards.
    const std::array<std::uint8_t, 4> def{192, 168, 192, 168};
    // Option letters and the parity letter work in either case. A number out of range (-c 9, -l 5,
    // -u 16) changes neither its own field nor IF, and when an option is repeated the last one
    // wins: 57600 then 1200 leaves index 3. Options end at the first token that is not one, so
    // "fw.mot -c 2" keeps COMPort at 0. A final "-c" without an argument changes nothing, and the
    // unknown -z is passed over.
    const OptionCase cases[] = {
        {"-c3 -b115200 -pe fw.mot", 0, 2, 12, 2, 0, 0, 0, def, "fw.mot"},
        {"-c 3 -b 115200 -p e fw.mot", 0, 2, 12, 2, 0, 0, 0, def, "fw.mot"},
        {"-C 3 -B 9600 -P O fw.mot", 0, 2, 6, 1, 0, 0, 0, def, "fw.mot"},
        {"-c 9 fw.mot", 0, 0, 8, 0, 0, 0, 0, def, "fw.mot"},
        {"-c 0 fw.mot", 0, 0, 8, 0, 0, 0, 0, def, "fw.mot"},
        {"-b 14400 fw.mot", 0, 0, 8, 0, 0, 0, 0, def, "fw.mot"},
        {"-b 57600 -b 1200 fw.mot", 0, 0, 3, 0, 0, 0, 0, def, "fw.mot"},
        {"-n fw.mot", 0, 0, 8, 0, 1, 0, 0, def, "fw.mot"},
        {"-l 2 fw.mot", 1, 0, 8, 0, 0, 1, 0, def, "fw.mot"},
        {"-l 5 fw.mot", 0, 0, 8, 0, 0, 0, 0, def, "fw.mot"},
        {"-u 15 fw.mot", 2, 0, 8, 0, 0, 0, 15, def, "fw.mot"},
        {"-u 16 fw.mot", 0, 0, 8, 0, 0, 0, 0, def, "fw.mot"},
        {"-e 192.168.1.20 fw.mot", 3, 0, 8, 0, 0, 0, 0, {192, 168, 1, 20}, "fw.mot"},
        {"-E 1.2.3.4 fw.mot", 3, 0, 8, 0, 0, 0, 0, {1, 2, 3, 4}, "fw.mot"},
        // -u takes fw.mot as its argument (decimal 0): no file token is left.
        {"-u fw.mot", 2, 0, 8, 0, 0, 0, 0, def, nullptr},
        {"fw.mot -c 2", 0, 0, 8, 0, 0, 0, 0, def, "fw.mot"},
        {"-c", 0, 0, 8, 0, 0, 0, 0, def, nullptr},
        {"-- -x.mot", 0, 0, 8, 0, 0, 0, 0, def, "-x.mot"},
        {"-z -c2 fw.mot extra", 0, 1, 8, 0, 0, 0, 0, def, "fw.mot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const OptionStart o = ParseOptions(Words(c.text));
        EXPECT_TRUE(o.parsed);
        EXPECT_EQ(o.record.IF, c.IF);
        EXPECT_EQ(o.record.COMPort, c.COMPort);
        EXPECT_EQ(o.record.BaudRate, c.BaudRate);
        EXPECT_EQ(o.record.Parity, c.Parity);
        EXPECT_EQ(o.record.Negotiation, c.Negotiation);
        EXPECT_EQ(o.record.LPTPort, c.LPTPort);
        EXPECT_EQ(o.record.USBPort, c.USBPort);
        EXPECT_EQ(o.record.IP, c.IP);
        // None of the options in the table touches flow control, so each row keeps the 1 of the
        // option start record.
        EXPECT_EQ(o.record.FlowControl, 1);
        if (c.firmware) {
            // The token must be known to exist before the next line dereferences the optional.
            ASSERT_TRUE(o.firmwareToken.has_value());
            EXPECT_EQ(*o.firmwareToken, c.firmware);
        } else {
            EXPECT_FALSE(o.firmwareToken.has_value());
        }
    }
}

// What follows the firmware file is kept, so the start can refuse it rather than drop it.
TEST(CommandLine, TokensAfterTheFirmwareFileAreKept)
{
    // Words splits at tabs as well as blanks, and the two blanks before c.mot make no empty token.
    // After "--" or after the file, "-n" and "-c" are plain tokens and end up here instead of
    // changing the record. In "-u fw.mot" the option has consumed the name, so nothing remains.
    const struct {
        const char* text;
        std::vector<std::string> leftover;
    } cases[] = {
        {"-c 2 fw.mot", {}},          {"-c 2 a.mot b.mot", {"b.mot"}}, {"a.mot\tb.mot  c.mot", {"b.mot", "c.mot"}},
        {"fw.mot -c 2", {"-c", "2"}}, {"-- -x.mot -n", {"-n"}},        {"-u fw.mot", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseOptions(Words(c.text)).leftoverTokens, c.leftover);
    }
}

TEST(CommandLine, NetworkAddressIsFourNumbersUpTo255)
{
    // An address needs exactly four groups of digits, each at most 255, with no sign, letter,
    // empty group or trailing dot. Leading zeros do not mean octal: "010" is 10, not 8. "1921" is
    // refused whole rather than cut to "192" with the "1" carried over.
    const struct {
        const char* text;
        std::optional<std::array<std::uint8_t, 4>> address; // nullopt: refused
    } cases[] = {
        {"1.2.3.4", std::array<std::uint8_t, 4>{1, 2, 3, 4}},
        {"255.255.255.255", std::array<std::uint8_t, 4>{255, 255, 255, 255}},
        {"0.0.0.0", std::array<std::uint8_t, 4>{0, 0, 0, 0}},
        {"010.001.000.9", std::array<std::uint8_t, 4>{10, 1, 0, 9}},
        {"300.1.1.1", std::nullopt},
        {"1.2.3.256", std::nullopt},
        {"1921.5.6.7", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.4.", std::nullopt},
        {"1..3.4", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {"1a.2.3.4", std::nullopt},
        {"-1.0.0.1", std::nullopt},
        {"+1.0.0.1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OptionAddress(c.text), c.address);
        // On the command line a refused address is named, and the record keeps its port.
        const OptionStart o = ParseOptions({"-c", "2", "-e", *c.text ? c.text : "\"\"", "fw.mot"});
        // An accepted address moves IF to 3 although "-c 2" came earlier, so the later port option
        // decides which port is used.
        if (c.address) {
            EXPECT_EQ(o.refusedAddress, "");
            EXPECT_EQ(o.record.IF, 3);
        } else {
            // The empty row passes two quote characters as its argument, which are no address
            // either, and so the refusal names them.
            EXPECT_EQ(o.refusedAddress, std::string("-e ") + (*c.text ? c.text : "\"\""));
            EXPECT_EQ(o.record.IF, 0);
            EXPECT_EQ(o.record.IP, (std::array<std::uint8_t, 4>{192, 168, 192, 168}));
        }
    }
}

TEST(CommandLine, QvPrinterOptionAndOverlongText)
{
    // "m" and "Main" both switch the flag on, attached to the option or separate from it; "x" does
    // not.
    EXPECT_TRUE(ParseOptions(Words("-t m fw.mot")).qvPrinter);
    EXPECT_TRUE(ParseOptions(Words("-tMain fw.mot")).qvPrinter);
    EXPECT_FALSE(ParseOptions(Words("-t x fw.mot")).qvPrinter);

    // The tokens are measured as if joined with single blanks: 2 + 1 + 1 + 1 + 506 = 511, the
    // longest text accepted. One character more refuses the whole text, and the record stays at
    // its start values: COMPort is 0, not the 1 that "-c 2" would give.
    const std::string longest = "-c 2 " + std::string(506, 'a'); // 511 characters
    ASSERT_EQ(longest.size(), 511u);
    EXPECT_TRUE(ParseOptions(Words(longest)).parsed);
    const OptionStart over = ParseOptions(Words(longest + "b"));
    EXPECT_FALSE(over.parsed);
    EXPECT_FALSE(over.firmwareToken.has_value());
    EXPECT_EQ(over.record.COMPort, 0);
}

// The two kinds of start begin from different records: negotiation on and flow control 0 for a
// plain file, negotiation off and flow control 1 for options. The option tables above rely on the
// second set as their defaults.
TEST(CommandLine, StartRecords)
{
    const TCommFile mot = MotStartRecord();
    EXPECT_EQ(mot.BaudRate, 8);
    EXPECT_EQ(mot.Negotiation, 1);
    EXPECT_EQ(mot.FlowControl, 0);
    const TCommFile opt = OptionStartRecord();
    EXPECT_EQ(opt.Negotiation, 0);
    EXPECT_EQ(opt.FlowControl, 1);
    EXPECT_EQ(opt.IP, (std::array<std::uint8_t, 4>{192, 168, 192, 168}));
}

TEST(CommandLine, StartChoice)
{
    // The set stands in for the file system, which keeps the outcome independent of the machine
    // running the test.
    const std::set<std::string> present{"/d/a b/x.ini", "fw.mot"};
    const auto exists = [&](const std::string& p) { return present.count(p) > 0; };
    EXPECT_EQ(ChooseStart("", exists), StartKind::NoArgument);
    // The whole joined text is looked up as one name, so a path with a blank still counts as a
    // single file. "-c 2 fw.mot" contains an existing name but is not one itself, and falls
    // through to the options.
    EXPECT_EQ(ChooseStart("/d/a b/x.ini", exists), StartKind::SingleFile);
    EXPECT_EQ(ChooseStart("\"/d/a b/x.ini\"", exists), StartKind::Options); // quotes are part of the text
    EXPECT_EQ(ChooseStart("fw.mot", exists), StartKind::SingleFile);
    EXPECT_EQ(ChooseStart("-c 2 fw.mot", exists), StartKind::Options);
}

TEST(CommandLine, LanguageRule)
{
    // The result is 1 only on a Japanese system whose field is not 2; every other combination
    // gives 2. A stored 1 is thus overruled on a system that is not Japanese, and values such as
    // 0, 7 or -1 simply follow the system.
    const struct {
        std::int32_t field;
        bool japaneseSystem;
        std::int32_t result;
    } cases[] = {
        {2, true, 2}, {2, false, 2}, {1, true, 1}, {1, false, 2},
        {0, true, 1}, {0, false, 2}, {7, true, 1}, {-1, false, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveLanguage(c.field, c.japaneseSystem), c.result)
            << "field " << c.field << " japanese " << c.japaneseSystem;
}

} // namespace
} // namespace qv
