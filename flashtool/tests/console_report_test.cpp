// The unattended run's lines on standard error: messages without a box,
// progress at most once a second, and the outcome with its exit code.
#include <gtest/gtest.h>

#include "flashtool/core/console_report.h"
#include "flashtool/core/exit_code.h"
#include "flashtool/core/message_table.h"
#include "platform/fake_host.h"

namespace qv {
namespace {

// Collects the report's output in out_ and supplies its clock from now_, so a test moves time by
// assignment instead of sleeping.
class Report : public ::testing::Test {
protected:
    // The callbacks capture the fixture rather than the local report, which is why returning r by
    // value leaves them valid. The report must not outlive the fixture.
    ConsoleReport Make(bool terminal)
    {
        ConsoleReport r([this](const std::string& s) { out_ += s; }, terminal, [this] { return now_; });
        r.portText = [] { return std::string("COM2: /dev/ttyS1"); };
        return r;
    }

    std::string out_;
    // Milliseconds: the limit of one progress line per second is tested with steps of 1000.
    std::int64_t now_ = 0;
};

TEST_F(Report, MessagesNameTheirPortOrTheRunsLastFile)
{
    // The concern that ConcernOf derives from the message number picks the name in brackets: the
    // port text for 10, a file for 13. The file is /fw/main.mot although boot.mot was shown after
    // it. A name passed with the message itself, as for 54, goes before the run's file.
    ConsoleReport r = Make(false);
    r.Message({"Caution", GetMessageText(10, kLangEnglish), BoxKind::Caution, ConcernOf(10), {}});
    r.RunBegins();
    r.FileShown("/fw/boot.mot", 0);
    r.FileShown("/fw/main.mot", 1);
    r.FileShown("/fw/boot.mot", 0); // the run shows its first file again when it ends
    r.Message({"Error", GetMessageText(13, kLangEnglish), BoxKind::Error, ConcernOf(13), {}});
    r.Message({"Caution", GetMessageText(54, kLangEnglish), BoxKind::Caution, ConcernOf(54), "/fw/given.mot"});
    // The line records the answer Yes next to the question, since no box waits for one.
    r.Message({"Question", "Abort?", BoxKind::Question, MessageConcern::None, {}});
    r.Message({"Romburn", "Printer ID Check Enabled == false", BoxKind::Information, MessageConcern::None, {}});
    EXPECT_EQ(out_,
              "Romburn: Caution: Can't open communication port. Please check the communication setup of application "
              "and printer. Please check connection of I/F cable and power supply cable. [COM2: /dev/ttyS1]\n"
              "Romburn: Error: File error. Please check the file setup. [/fw/main.mot]\n"
              "Romburn: Caution: File format is incorrect. Please check the file setup. [/fw/given.mot]\n"
              "Romburn: Question: Abort? -> Yes\n"
              "Romburn: Printer ID Check Enabled == false\n");
}

TEST_F(Report, ProgressAtMostOnceASecondAsPlainLines)
{
    ConsoleReport r = Make(false);
    // Values are tenths of a percent, so 100 prints as 10.0%. The lines come out at 0, 1000 and
    // 2600 ms. The limit counts from the last line written, not from the last call: 1500 is only
    // 500 ms after the line at 1000 and is dropped, while 2600 is far enough. Dropped values are
    // not queued, so the 600 at 2700 never appears.
    const struct {
        std::int64_t at;
        int p;
    } calls[] = {{0, 100}, {300, 200}, {999, 300}, {1000, 400}, {1000, 400}, {1500, 500}, {2600, 500}, {2700, 600}};
    for (const auto& c : calls) {
        now_ = c.at;
        r.Progress(" Writing (1/2)", c.p, c.p / 2);
    }
    EXPECT_EQ(out_,
              "Romburn: Writing (1/2) 10.0%, overall 5.0%\n"
              "Romburn: Writing (1/2) 40.0%, overall 20.0%\n"
              "Romburn: Writing (1/2) 50.0%, overall 25.0%\n");
}

TEST_F(Report, OnATerminalProgressUpdatesOneLineThatOtherLinesClose)
{
    ConsoleReport r = Make(true);
    r.Progress(" Initialize (1/1)", 1000, 200);
    // Moves the clock a full second on, so that the limit lets the second update through.
    now_ = 1000;
    r.Progress(" Writing (1/1)", 5, 201);
    r.Outcome(kIdSuccess, 0, kLangEnglish);
    // Each update starts with a carriage return and has no line feed, so it overwrites the one
    // before. The second text is five characters shorter ("Writing" saves three, "0.5" two) and
    // gets five blanks to cover the old tail. The outcome then has to write a line feed first, or
    // it would land on the progress line.
    EXPECT_EQ(out_,
              "\rRomburn: Initialize (1/1) 100.0%, overall 20.0%"
              "\rRomburn: Writing (1/1) 0.5%, overall 20.1%     "
              "\nRomburn: done: Rewriting of all files was successful. (exit code 0)\n");
}

TEST_F(Report, OutcomeLines)
{
    const std::string silent = GetRunText(RunText::NoAnswerAfterRestart, kLangEnglish);
    // The line for 0 differs from that for kIdSuccess, yet both exit with 0 and omit the result
    // number. Other results print both numbers, because they can differ: 41 exits with 11. A
    // process exit status keeps only eight bits on POSIX systems, so 256 passed on directly would
    // arrive as 0 and read as success; it becomes 99. The two version mismatch rows share their
    // numbers, and only the run's own text tells them apart.
    const struct {
        std::int32_t result;
        const char* line;
        std::string ownText = {}; // the run's own words for the result
    } cases[] = {
        {kIdSuccess, "Romburn: done: Rewriting of all files was successful. (exit code 0)"},
        {0, "Romburn: done: the printer already holds every file; nothing was written. (exit code 0)"},
        {kIdUserStop, "Romburn: stopped: Stop writing. (result 70, exit code 70)"},
        {kIdVersionMismatch,
         "Romburn: failed: the versions the printer reports after the write do not match the "
         "files. (result 90, exit code 90)"},
        {kIdVersionMismatch,
         "Romburn: failed: the printer did not answer after its restart, so the versions written could not be "
         "checked. (result 90, exit code 90)",
         silent},
        {41,
         "Romburn: failed: Can't communicate with the printer. Please check the communication setup of "
         "application and printer. Please check connection of I/F cable and power supply cable. "
         "[COM2: /dev/ttyS1] (result 41, exit code 11)"},
        {40, "Romburn: failed: File not found. (result 40, exit code 12)"},
        {10303,
         "Romburn: failed: Information record(03) check error [d=20] Main ROM size is different. Please "
         "check the file or the printer. [/fw/boot.mot] (result 10303, exit code 43)"},
        {256, "Romburn: failed: Application Error. (result 256, exit code 99)"},
    };
    for (const auto& c : cases) {
        out_.clear();
        ConsoleReport r = Make(false);
        // This result concerns a file, so one has to be shown beforehand for the line to name it.
        if (c.result == 10303)
            r.FileShown("/fw/boot.mot", 1);
        r.Outcome(c.result, ProcessExitStatus(c.result), kLangEnglish, {}, c.ownText);
        EXPECT_EQ(out_, std::string(c.line) + "\n");
    }
}

// A name holding a line break must not split the line a script reads, nor
// one holding an escape sequence steer the terminal.
TEST_F(Report, ControlCharactersInNamesAreShownEscaped)
{
    // Line feed, carriage return and tab become their letter escapes; other control characters,
    // 0x7f included, become \x and two hex digits. Bytes of UTF-8 text above 0x7f must pass
    // unchanged, or Japanese file names would be unreadable.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/fw/a\nb.mot", "/fw/a\\nb.mot"},
        {"/fw/a\r\n\tb.mot", "/fw/a\\r\\n\\tb.mot"},
        {"/fw/\x1b[2Jx\x7f.mot", "/fw/\\x1b[2Jx\\x7f.mot"},
        {"/fw/ファーム 1.mot", "/fw/ファーム 1.mot"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;

    ConsoleReport r = Make(false);
    // Message, Outcome and Line are each tried, since each can carry a name and each has to escape
    // it.
    r.Message({"Caution", GetMessageText(54, kLangEnglish), BoxKind::Caution, ConcernOf(54), "/fw/a\nb.mot"});
    r.Outcome(54, 13, kLangEnglish, "/fw/a\nb.mot");
    r.Line("\"x\ny.mot\" is no file");
    EXPECT_EQ(out_,
              "Romburn: Caution: File format is incorrect. Please check the file setup. [/fw/a\\nb.mot]\n"
              "Romburn: failed: File format is incorrect. Please check the file setup. [/fw/a\\nb.mot] (result 54, "
              "exit code 13)\n"
              "Romburn: \"x\\ny.mot\" is no file\n");
}

// A start that ended on a cause the result's own text does not say tells that cause instead.
TEST_F(Report, OutcomeWithATextOfItsOwn)
{
    // The own text replaces only the wording. The bracketed name, the result and the exit code
    // stay as they would be without it, and "failed" stays English even when the text is Japanese,
    // so a script can match it.
    ConsoleReport r = Make(false);
    r.Outcome(kIdFileNotFound, 12, kLangEnglish, "/fw/notes.txt", GetOwnText(OwnText::NotFirmwareFile, kLangEnglish));
    r.Outcome(kIdFileNotFound, 12, kLangJapanese, "/fw/a.mox", GetOwnText(OwnText::MoxDebugOnly, kLangJapanese));
    EXPECT_EQ(out_,
              "Romburn: failed: The file exists, but it is not a firmware file that Romburn takes. Please check the "
              "file setup. [/fw/notes.txt] (result 40, exit code 12)\n"
              "Romburn: failed: ファイルはありますが、.mox ファイルはデバッグモードでのみ書き込めます。 [/fw/a.mox] "
              "(result 40, exit code 12)\n");
}

TEST(MessageSink, TakesWhatAnUnattendedRunDoesNotShow)
{
    FakeHost host;
    ScopedHost scope(host);
    // Declared before the sink, whose callback refers to it, so it is destroyed after the sink.
    std::vector<UnshownMessage> seen;
    ScopedMessageSink sink([&seen](const UnshownMessage& m) { seen.push_back(m); });

    // The first field marks the run as unattended, the last is the user level.
    const BoxSettings unattended{1, kLangJapanese, 1};
    // Each call returns kAnswerOk at once, the question included, so an unattended run goes on
    // without anybody answering.
    EXPECT_EQ(ShowMessageId(21, BoxKind::Error, unattended), kAnswerOk);
    EXPECT_EQ(ShowMessageId(54, BoxKind::Caution, unattended, "/fw/a.mot"), kAnswerOk);
    EXPECT_EQ(ShowMessageBox("Abort?", BoxKind::Question, unattended), kAnswerOk);
    ReportUnattended(12, BoxKind::Caution, unattended, "/fw/b.mot");
    // Guards the indexing below; the four entries follow the order of the calls.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].caption, "エラー");
    EXPECT_EQ(seen[0].text, GetMessageText(21, kLangJapanese));
    EXPECT_EQ(seen[0].concern, MessageConcern::Port);
    EXPECT_EQ(seen[1].concern, MessageConcern::File);
    EXPECT_EQ(seen[1].about, "/fw/a.mot");
    EXPECT_EQ(seen[2].kind, BoxKind::Question);
    EXPECT_EQ(seen[3].text, GetMessageText(12, kLangJapanese));
    // What went to the sink must not have opened a box on the host as well.
    EXPECT_TRUE(host.boxes.empty());

    // Attended: boxes as before, suppressed ones (user level 2) stay quiet, and
    // a message the page never shows is not reported either.
    seen.clear();
    ShowMessageId(21, BoxKind::Error, BoxSettings{0, kLangEnglish, 2});
    ReportUnattended(12, BoxKind::Caution, BoxSettings{0, kLangEnglish, 0}, "/fw/b.mot");
    EXPECT_TRUE(seen.empty());
}

} // namespace
} // namespace qv
