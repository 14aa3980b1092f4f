/*
 * Checks the functions that turn a write run's numbers into screen texts: progress, stage titles,
 * the time-out count-down, elapsed time, and port and printer labels. They are called directly
 * with fixed inputs, with no window or port, and their strings are compared exactly, leading
 * spaces included. The first three tests loop over tables of cases, while the last one changes a
 * single port record step by step.
 */
#include <gtest/gtest.h>

#include "flashtool/core/message_table.h"
#include "flashtool/core/write_display.h"

namespace qv {
namespace {

// The rows give each file an equal share of 1000, and phases 1, 2 and 3 end at 200, 800 and 1000
// thousandths of that share. Half-way through phase 2 of file 2 of 3 is 200 + 600 / 2 = 500 within
// the file, so (1000 + 500) / 3 = 500 overall.
TEST(WriteDisplay, PercentAndOverall)
{
    const struct {
        int phase, p, n, m, overall;
    } cases[] = {
        {1, 100, 1, 3, 0}, // identification before the first file
        {1, 500, 1, 1, 100},   {2, 500, 2, 3, 500},  {3, 1000, 3, 3, 1000},
        {2, 1000, 1, 1, 800},  {2, 500, 2, 0, 0},    // no files: stays 0
        {4, 500, 1, 1, 0},     {2, 2000, 1, 1, 800}, // positions held within 0..1000
        {3, 1000, 5, 3, 1000}, {2, -50, 1, 1, 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverallProgress(c.phase, c.p, c.n, c.m), c.overall)
            << c.phase << " " << c.p << " " << c.n << "/" << c.m;
    // Positions are tenths of a percent, and values outside 0 to 1000 are held at the nearer end.
    EXPECT_EQ(PercentText(0), "0.0%");
    EXPECT_EQ(PercentText(375), "37.5%");
    EXPECT_EQ(PercentText(1000), "100.0%");
    EXPECT_EQ(PercentText(1500), "100.0%");
    EXPECT_EQ(PercentText(-3), "0.0%");
}

TEST(WriteDisplay, StageTitlesAndProgressTitles)
{
    // In phase 1 the file count joins the title only once the position passes 100, hence the pair
    // 100 and 101.
    const struct {
        int phase, p, n, m;
        const char* en;
        const char* ja;
    } cases[] = {
        {1, 100, 1, 3, " Initialize", "準備中"},
        {1, 101, 1, 3, " Initialize (1/3)", "準備中 (1/3)"},
        {2, 500, 2, 3, " Writing (2/3)", "書き込み中 (2/3)"},
        {3, 1000, 3, 3, " Finish (3/3)", "終了処理中 (3/3)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StageTitle(c.phase, c.p, c.n, c.m, kLangEnglish), std::optional<std::string>(c.en));
        // Language code 0 must give the English title too.
        EXPECT_EQ(StageTitle(c.phase, c.p, c.n, c.m, 0), std::optional<std::string>(c.en));
        EXPECT_EQ(StageTitle(c.phase, c.p, c.n, c.m, kLangJapanese), std::optional<std::string>(c.ja));
    }
    EXPECT_FALSE(StageTitle(7, 0, 1, 1, kLangEnglish).has_value());
    EXPECT_EQ(IdleStageTitle(kLangEnglish), " Initialize");
    EXPECT_EQ(ProgressTitle(2, 375), std::optional<std::string>("Writing...37.5%"));
    EXPECT_EQ(ProgressTitle(1, 50), std::optional<std::string>("Initialize...5.0%"));
    EXPECT_EQ(ProgressTitle(3, 1000), std::optional<std::string>("Finish...100.0%"));
}

TEST(WriteDisplay, TimeoutTexts)
{
    // Both states count down to 31 s, but state 2 shows it from 6 s on (31 - 6 = 25 left) and
    // state 1 only from 28 s (31 - 28 = 3 left).
    const struct {
        int seconds, state;
        const char* en;
        const char* ja;
    } cases[] = {
        {26, 1, "", ""},
        {27, 1, "", ""}, // the count-down starts after 27 s, at 3 s left
        {28, 1, "Timeout : 3s", "タイムアウト : 3 秒"},
        {31, 1, "Timeout : 0s", "タイムアウト : 0 秒"},
        {5, 2, "", ""},
        {6, 2, "Timeout : 25s", "タイムアウト : 25 秒"},
    };
    for (const auto& c : cases) {
        auto en = TimeoutText(c.seconds, true, c.state, kLangEnglish);
        // Before the count-down shows, the result is present with an empty text, not absent.
        ASSERT_TRUE(en.has_value());
        EXPECT_EQ(en->label, c.state);
        EXPECT_EQ(en->text, c.en);
        EXPECT_EQ(TimeoutText(c.seconds, true, c.state, kLangJapanese)->text, c.ja);
    }
    EXPECT_FALSE(TimeoutText(3, true, 1, kLangEnglish)->text.size());
    EXPECT_EQ(TimeoutText(0, false, 100, kLangEnglish)->label, 0);
    EXPECT_FALSE(TimeoutText(0, false, 3, kLangEnglish).has_value());
}

TEST(WriteDisplay, ClockPortsAndLabels)
{
    EXPECT_EQ(ElapsedText(75), "1:15");
    EXPECT_EQ(ElapsedText(9), "0:09");
    EXPECT_EQ(ElapsedText(3600), "60:00");

    // The record is reused, so earlier port numbers stay set and IF alone must choose the one
    // shown. COM and LPT numbers count from 0, while the USB number is shown unchanged, padded to
    // three digits.
    TCommFile c;
    c.IF = kIfSerial;
    c.COMPort = 2;
    EXPECT_EQ(ShowCommPortText(c).portName, "COM3");
    EXPECT_EQ(ShowCommPortText(c).label, "COM3 (Serial Port)");
    c.IF = kIfParallel;
    c.LPTPort = 0;
    EXPECT_EQ(ShowCommPortText(c).label, "LPT1 (Parallel Port)");
    c.IF = kIfUsb;
    c.USBPort = 7;
    EXPECT_EQ(ShowCommPortText(c).portName, "QVUSB007");
    EXPECT_EQ(ShowCommPortText(c).picture, PortPicture::Usb);
    c.IF = kIfEthernet;
    c.IP = {192, 168, 0, 5};
    EXPECT_EQ(ShowCommPortText(c).label, "192.168.0.5");
    c.IF = 9;
    EXPECT_EQ(ShowCommPortText(c).portName, "None");
    EXPECT_EQ(ShowCommPortText(c).label, "CommPort");

    EXPECT_EQ(PrinterNameLabel("", ""), "Printer");
    EXPECT_EQ(PrinterNameLabel("QV-A", ""), "QV-A");
    EXPECT_EQ(PrinterNameLabel("QV-A", "QV-B"), "QV-B");
    EXPECT_EQ(PrinterSerialLabel(""), "-");
}

} // namespace
} // namespace qv
