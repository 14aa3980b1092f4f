// The write run against a scripted engine: start index, resume check, the
// file loop, the after-file messages and the final version check.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "flashtool/core/console_report.h"
#include "flashtool/core/message_sink.h"
#include "flashtool/core/run_driver.h"
#include "flashtool/tests/scripted_engine.h"
#include "platform/fake_host.h"

namespace qv {
namespace {

// Stands in for the window the run reports to. History flags are kept in call order, so a test can
// check both how many records a run left and the last one. The three queries answer from public
// flags that start false; a test sets them before the run, because the run asks while it works.
class RecordingView : public RunView {
public:
    void WriteHistoryRecord(int flag) override { history.push_back(flag); }
    void BeginWriteState() override { ++begins; }
    void EndWriteState() override { ++ends; }
    bool ShowVer() override { return showVer; }
    bool SkipDlg() override { return skipDlg; }
    bool MessageCheckBox() override { return messageCheckBox; }
    std::vector<int> history;
    int begins = 0, ends = 0;
    bool showVer = false, skipDlg = false, messageCheckBox = false;
};

// The state is handed to the run in the constructor, yet tests go on changing state_, engine_ and
// view_ afterwards and the next run sees it. Language is fixed to English here because the
// expected texts are looked up with kLangEnglish; tests of the Japanese texts switch it
// themselves.
class Run : public ::testing::Test {
protected:
    Run() : scope_(host_), run_(state_, engine_, view_) { state_.Language = kLangEnglish; }

    // Replaces the file list and starts one whole run. Nothing else is reset, so a test that calls
    // this several times has to clear written files, log, boxes or history itself before checking
    // them again.
    std::int32_t Go(const std::vector<TFirmFile>& list)
    {
        state_.FirmFiles = list;
        return run_.DownLoadButtonClick();
    }
    // Returns copies of the texts, so the result stays usable after host_.boxes is cleared for a
    // further run.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> t;
        for (const auto& b : host_.boxes)
            t.push_back(b.text);
        return t;
    }

    // The order of these members matters, since C++ constructs them as declared and destroys them
    // in reverse: scope_ needs host_, and run_ needs state_, engine_ and view_. Moving run_ up
    // would hand it objects that do not exist yet.
    FakeHost host_;
    ScopedHost scope_;
    MainState state_;
    ScriptedEngine engine_;
    RecordingView view_;
    WriteRun run_;
};

TEST_F(Run, StartIndexFromThePrinterVersions)
{
    // The list is rewt, boot, main, so start is an index into it and filesInRun is 3 minus start:
    // start 2 leaves only main, start 3 leaves nothing and the result is 0. Boot versions compare
    // without regard to case, as b2.00 in the first row counts as B2.00. A different boot version,
    // a main version of Unknown or versionComp 1 brings all three files back.
    const struct {
        const char* what;
        TQVIDFile printer;
        int versionComp;
        std::vector<std::string> written;
        int start, filesInRun;
        std::int32_t result;
    } cases[] = {
        {"everything in the printer", Printer(120, "b2.00", 32, "M3.00"), 0, {}, 3, 0, 0},
        {"boot equal, main different", Printer(120, "B2.00", 31, "M2.00"), 0, {"/fw/main.mot!"}, 2, 1, kIdSuccess},
        {"same main ID, other version", Printer(120, "B2.00", 32, "M2.00"), 0, {"/fw/main.mot!"}, 2, 1, kIdSuccess},
        {"boot different",
         Printer(120, "B1.00", 32, "M3.00"),
         0,
         {"/fw/rewt.mot", "/fw/boot.mot", "/fw/main.mot!"},
         0,
         3,
         kIdSuccess},
        {"rewrite all asked for",
         Printer(120, "B2.00", 32, "M3.00"),
         1,
         {"/fw/rewt.mot", "/fw/boot.mot", "/fw/main.mot!"},
         0,
         3,
         kIdSuccess},
        {"main version unknown: no skipping",
         Printer(120, "B2.00", 32, "Unknown"),
         0,
         {"/fw/rewt.mot", "/fw/boot.mot", "/fw/main.mot!"},
         0,
         3,
         kIdSuccess},
    };
    // Host, state, engine, view and run are built anew for each row, so the counts of begins and
    // ends and the empty box list belong to that row alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        ScopedHost scope(host);
        MainState state;
        state.AutoWrite = 1;
        state.VersionComp = c.versionComp;
        ScriptedEngine engine;
        engine.before = c.printer;
        // The printer reports the files' versions after the restart, whatever it had before. The
        // final check therefore passes in each row that writes, and the result depends only on
        // where the run started.
        engine.after = Printer(120, "B2.00", 32, "M3.00");
        RecordingView view;
        WriteRun run(state, engine, view);
        state.FirmFiles = ThreeFiles();
        EXPECT_EQ(run.DownLoadButtonClick(), c.result);
        EXPECT_EQ(engine.written, c.written);
        EXPECT_EQ(run.Before.StartIndex, c.start);
        EXPECT_EQ(run.FilesInRun, c.filesInRun);
        const bool leave = std::find(engine.log.begin(), engine.log.end(), "leave") != engine.log.end();
        // When nothing is left to write the run must still take the printer out through the
        // engine's leave call, and it must not do so when files were written.
        EXPECT_EQ(leave, c.written.empty());
        EXPECT_TRUE(host.boxes.empty()); // unattended
        // The write state is opened and closed exactly once even in the row that writes no file,
        // so the view is not left in it by the early end.
        EXPECT_EQ(view.begins, 1);
        EXPECT_EQ(view.ends, 1);
    }
}

// The run holds its printer's link from before its first open until it has
// ended; a link another run holds ends the run at once with the port's id,
// before anything is sent, and says which port and why.
TEST_F(Run, TheRunHoldsItsLinkAndEndsAt10WhenAnotherRunHasIt)
{
    engine_.before = Printer(120, "B1.00", 32, "M2.00");
    engine_.after = Printer(120, "B2.00", 32, "M3.00");
    state_.AutoWrite = 1;
    EXPECT_EQ(Go({Entry("main.mot", 'M', 32, "M3.00")}), kIdSuccess);
    // The hold has to come before the identification, and the release after the last write. The
    // printer's M2.00 differs from the file's M3.00, so the single file is really written between
    // them.
    EXPECT_EQ(engine_.steps, (std::vector<std::string>{"hold", "identify", "write /fw/main.mot!", "release"}));

    const std::string why = "another run (process 42) is using it";
    // The refusal is tried in both modes, with boxes, history and steps cleared first, because the
    // successful run above and the first pass would otherwise be counted too.
    for (const std::int32_t autoWrite : {1, 0}) {
        SCOPED_TRACE(autoWrite ? "unattended" : "attended");
        host_.boxes.clear();
        view_.history.clear();
        engine_.steps.clear();
        engine_.linkRefusal = why;
        state_.AutoWrite = autoWrite;
        std::vector<UnshownMessage> lines;
        // The sink's lambda refers to lines, which is declared first and so outlives it. Both end
        // with the pass, so the attended pass does not add to the unattended one's messages.
        ScopedMessageSink sink([&lines](const UnshownMessage& m) { lines.push_back(m); });
        EXPECT_EQ(Go({Entry("main.mot", 'M', 32, "M3.00")}), kIdPortNotOpened);
        // A refused hold is still followed by a release, but by no identify and no write. Code
        // that cleans up after the hold has to cope with a link it never got.
        EXPECT_EQ(engine_.steps, (std::vector<std::string>{"hold", "release"}));
        EXPECT_EQ(view_.history, std::vector<int>{0});
        EXPECT_EQ(state_.PortOpenFailure, why) << "the lines about the port name it";
        if (autoWrite) {
            EXPECT_TRUE(host_.boxes.empty());
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, GetMessageText(kIdPortNotOpened, kLangEnglish));
            EXPECT_EQ(lines[0].concern, MessageConcern::Port);
        } else {
            // Attended, the box joins the id's text and the port text with the reason. Unattended,
            // the message carries the id's text alone and the reason is left in PortOpenFailure
            // for whoever prints the port lines.
            EXPECT_EQ(BoxTexts(),
                      std::vector<std::string>{GetMessageText(kIdPortNotOpened, kLangEnglish) + "\n\n"
                                               + PortText(state_.Comm, why)});
        }
    }
}

// File and printer both have boot ID 40, below the limit of 100, while the printer's boot version
// is "anything". The boot program still counts as equal, main matches as well, and the run ends
// with 0 without writing. With IDs of 100 and above the version text takes part too.
TEST_F(Run, BootIdBelow100ComparesIdsOnly)
{
    auto list = ThreeFiles();
    list[1].VerID = 40;
    engine_.before = Printer(40, "anything", 32, "M3.00");
    engine_.after = Printer(40, "other", 32, "M3.00");
    state_.AutoWrite = 1;
    EXPECT_EQ(Go(list), 0);
    EXPECT_TRUE(engine_.written.empty());
}

TEST_F(Run, ResumeCheckChoosesTheFirstFile)
{
    state_.AutoWrite = 1;
    state_.BootIDCheck = {1, 7, 0, 1, 2, "BV"};
    // The printer already has the versions of the files, so the ordinary comparison would skip all
    // three. Whatever is written below is therefore decided by the resume check and not by the
    // versions.
    engine_.before = Printer(120, "B2.00", 32, "M3.00");
    engine_.after = engine_.before;
    auto list = ThreeFiles();
    list[1].HeaderID = 0x42;

    // Result 81 goes on with the file after the boot program, 80 begins at the first file, and
    // another value such as 17 ends the run with that id and a 0 in the history.
    engine_.resumeResult = 81;
    EXPECT_EQ(Go(list), kIdSuccess);
    EXPECT_EQ(engine_.written, std::vector<std::string>{"/fw/main.mot!"});
    // The first number is the header ID of the second list entry, 0x42, printed in decimal as 66.
    // The 7 and BV are passed on from BootIDCheck.
    EXPECT_EQ(engine_.log.back(), "resume 66 7 BV");

    engine_.written.clear();
    engine_.resumeResult = 80;
    EXPECT_EQ(Go(list), kIdSuccess);
    EXPECT_EQ(engine_.written.size(), 3u); // the pre-write skipping is not used in this mode

    engine_.written.clear();
    engine_.resumeResult = 17;
    EXPECT_EQ(Go(list), 17);
    EXPECT_TRUE(engine_.written.empty());
    EXPECT_EQ(view_.history.back(), 0);

    // Positions out of order: no resume check, the run starts at the first file.
    engine_.written.clear();
    engine_.log.clear();
    // The positions were 0, 1, 2 above and are 0, 2, 2 here. The log is cleared first, since the
    // resume lines of the three earlier runs would make the none_of test fail.
    state_.BootIDCheck = {1, 7, 0, 2, 2, "BV"};
    EXPECT_EQ(Go(list), kIdSuccess);
    EXPECT_EQ(engine_.written.size(), 3u);
    EXPECT_TRUE(std::none_of(engine_.log.begin(), engine_.log.end(),
                             [](const std::string& l) { return l.rfind("resume", 0) == 0; }));
}

TEST_F(Run, EmptyListAndSilentPrinter)
{
    state_.AutoWrite = 1;
    // An empty list ends the run before any file is tried, but it still leaves one history record
    // with flag 0.
    EXPECT_EQ(Go({}), kIdFileNotFound);
    EXPECT_EQ(view_.history, std::vector<int>{0});

    // Wherever the identification reached the printer, its boot loader may
    // hold it: the write-mode exit goes out. A port that did not open has none.
    const struct {
        std::int32_t commTest;
        std::uint8_t printerId;
        std::int32_t result;
        bool exitSent;
    } silent[] = {{41, 0, 41, true},
                  {10, 255, 10, false},
                  {11, 0, 11, true},
                  {kIdCommTestOk, 255, 11, true},
                  {kIdCommTestOk, 0, 11, true}};
    // A communication test that passes is not enough: with printer ID 0 or 255 the run ends with
    // 11, as for a silent printer. Other test results come back unchanged. The log is compared as
    // a whole, so an extra call beside the exit would fail the row.
    for (const auto& s : silent) {
        engine_.commTestResult = s.commTest;
        engine_.before = TQVIDFile{};
        engine_.before.PrinterID = s.printerId;
        engine_.log.clear();
        EXPECT_EQ(Go(ThreeFiles()), s.result) << s.commTest;
        EXPECT_TRUE(engine_.written.empty());
        EXPECT_EQ(view_.history.back(), 0);
        EXPECT_EQ(engine_.log, s.exitSent ? std::vector<std::string>{"exit"} : std::vector<std::string>{})
            << s.commTest;
    }
    // Attended: the id's text as a caution.
    state_.AutoWrite = 0;
    engine_.commTestResult = 41;
    Go(ThreeFiles());
    ASSERT_FALSE(host_.boxes.empty());
    EXPECT_EQ(host_.boxes.back().text, GetMessageText(41, kLangEnglish));
    EXPECT_EQ(host_.boxes.back().kind, BoxKind::Caution);
}

TEST_F(Run, FailingFileEndsTheRunWithWriteModeExit)
{
    state_.AutoWrite = 1;
    // The printer already has these versions; without VersionComp the run would skip all the files
    // and never reach the failing one.
    state_.VersionComp = 1;
    engine_.before = Printer(120, "B2.00", 32, "M3.00");
    engine_.results["/fw/boot.mot"] = 54;
    EXPECT_EQ(Go(ThreeFiles()), 54);
    // The failing boot program is the last file tried. Main is not written after it, and the exit
    // is sent once for the run, not once per file.
    EXPECT_EQ(engine_.written, (std::vector<std::string>{"/fw/rewt.mot", "/fw/boot.mot"}));
    EXPECT_EQ(std::count(engine_.log.begin(), engine_.log.end(), "exit"), 1);

    // 10309 is not among the results that leave the printer in write mode.
    engine_.written.clear();
    engine_.log.clear();
    engine_.results["/fw/boot.mot"] = 10309;
    EXPECT_EQ(Go(ThreeFiles()), 10309);
    EXPECT_EQ(std::count(engine_.log.begin(), engine_.log.end(), "exit"), 0);
}

TEST_F(Run, StopsKeepTheTruth)
{
    state_.AutoWrite = 1;
    state_.VersionComp = 1;
    // RequestStop refuses to act while Busy is 0, so the flag is set by hand for the calls made
    // from inside the write.
    state_.Busy = 1;
    engine_.before = Printer(120, "B2.00", 32, "M3.00");
    // A stop during the first file: the run ends with 70 and writes nothing more.
    engine_.onWrite = [&](const std::string&) { run_.RequestStop(); };
    engine_.results["/fw/rewt.mot"] = kIdUserStop; // the engine ends the file at its stop test
    EXPECT_EQ(Go(ThreeFiles()), kIdUserStop);
    EXPECT_EQ(engine_.written.size(), 1u);
    EXPECT_TRUE(engine_.stopRequest);
    EXPECT_EQ(view_.history, std::vector<int>{0}); // the engine's report; the page adds none

    // A stop confirmed while the printer finishes the file: the file's success does not make the run one.
    engine_.written.clear();
    engine_.results["/fw/rewt.mot"] = kIdSuccess;
    EXPECT_EQ(Go(ThreeFiles()), kIdUserStop);
    EXPECT_EQ(engine_.written.size(), 1u);

    // A stop right after a failed file keeps the file's error and still leaves write mode.
    engine_.written.clear();
    engine_.results["/fw/rewt.mot"] = 13;
    EXPECT_EQ(Go(ThreeFiles()), 13);
    // The log is not cleared between the runs of this test, so the single exit is counted over all
    // three and belongs to the failed file. The two runs that ended as stopped added none.
    EXPECT_EQ(std::count(engine_.log.begin(), engine_.log.end(), "exit"), 1);

    // Outside a write the stop question is not asked.
    state_.Busy = 0;
    EXPECT_FALSE(run_.RequestStop());
}

TEST_F(Run, StopAnsweredNoGoesOn)
{
    state_.Busy = 1;
    // The scripted answer stands for the user's reply to the stop question. Only Yes raises
    // StopFlag; after No the run goes on and the question can be asked again.
    host_.answers = {BoxAnswer::No};
    EXPECT_FALSE(run_.RequestStop());
    EXPECT_FALSE(run_.StopFlag);
    host_.answers = {BoxAnswer::Yes};
    EXPECT_TRUE(run_.RequestStop());
    EXPECT_TRUE(run_.StopFlag);
}

TEST_F(Run, RunWorksOnACopyAndClearsOldRecords)
{
    state_.AutoWrite = 1;
    state_.VersionComp = 1;
    engine_.before = Printer(120, "B2.00", 32, "M3.00");
    engine_.after = engine_.before;
    // The caller's list is emptied while the first file is being written. All three files must
    // still go out, so the loop may not read state_.FirmFiles once it has started.
    engine_.onWrite = [&](const std::string&) { state_.FirmFiles.clear(); };
    EXPECT_EQ(Go(ThreeFiles()), kIdSuccess);
    EXPECT_EQ(engine_.written.size(), 3u);

    // The next run with a silent printer shows nothing of the run before.
    engine_.before = TQVIDFile{};
    engine_.onWrite = nullptr;
    EXPECT_EQ(Go(ThreeFiles()), 11);
    // The first run filled Before and Target with main versions. A run that ends at the
    // identification must have cleared both, or the old values would be shown for a printer that
    // never answered.
    EXPECT_EQ(run_.Before.MainVersion, "");
    EXPECT_EQ(run_.Target.MainVersion, "");
}

TEST_F(Run, ConfirmNextFilePerSlotState)
{
    // ConfirmNextFile is called here without a run, so the list it prints and counts has to be
    // filled by hand.
    run_.List = ThreeFiles();
    // Expected marks after file index 0: files up to the index are OK, the one after it is Next,
    // and later ones stay blank. The numbers shown start at 1.
    const std::string list = "  OK    \t1) rewt.mot\n  Next->\t2) boot.mot\n        \t3) main.mot\n";
    const std::string question = GetMessageText(60, kLangEnglish) + "\n" + list;
    // A missing slot and a set flag with empty text both ask the standard question, and No stops
    // the run. A set flag with text only informs and goes on. A clear flag shows nothing, even if
    // it has text.
    const struct {
        const char* what;
        std::optional<TMesDialog> slot;
        std::deque<BoxAnswer> answers;
        bool goOn;
        std::string box;
        BoxKind kind;
    } cases[] = {
        {"no slot: ask, yes", std::nullopt, {BoxAnswer::Yes}, true, question, BoxKind::Question},
        {"no slot: ask, no", std::nullopt, {BoxAnswer::No}, false, question, BoxKind::Question},
        {"flag set, no text: ask", TMesDialog{1, ""}, {BoxAnswer::No}, false, question, BoxKind::Question},
        {"flag set with text: show it",
         TMesDialog{1, "Turn the printer off"},
         {},
         true,
         "Turn the printer off",
         BoxKind::Information},
        {"flag clear: go on silently", TMesDialog{0, "ignored"}, {}, true, "", BoxKind::Information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host_.boxes.clear();
        host_.answers = c.answers;
        // Slots are one ahead of file indexes: slot 0 belongs before the first file, and slot 1 is
        // used after file index 0. Slot 3 thus goes with index 2, the last file.
        state_.MesDialogs[1] = c.slot;
        EXPECT_EQ(run_.ConfirmNextFile(0), c.goOn);
        if (c.box.empty()) {
            EXPECT_TRUE(host_.boxes.empty());
        } else {
            ASSERT_EQ(host_.boxes.size(), 1u);
            EXPECT_EQ(host_.boxes[0].text, c.box);
            EXPECT_EQ(host_.boxes[0].kind, c.kind);
        }
    }
    // After the last file there is nothing to ask.
    host_.boxes.clear();
    // The empty slot would ask if a file followed, as in the first rows of the table. At the last
    // index the answer is true without a box.
    state_.MesDialogs[3].reset();
    EXPECT_TRUE(run_.ConfirmNextFile(2));
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(Run, ShowFileResultKinds)
{
    run_.List = ThreeFiles();
    // Four calls give three boxes, because success with a next file is left to ConfirmNextFile.
    // The kind depends on the id: 17 is a caution, 54 an error, and success after the last file an
    // information with all files marked OK.
    run_.ShowFileResult(0, 17);
    run_.ShowFileResult(0, 54);
    run_.ShowFileResult(0, kIdSuccess); // a next file exists: nothing
    run_.ShowFileResult(2, kIdSuccess); // last file, no slot
    ASSERT_EQ(host_.boxes.size(), 3u);
    EXPECT_EQ(host_.boxes[0].kind, BoxKind::Caution);
    EXPECT_EQ(host_.boxes[1].kind, BoxKind::Error);
    EXPECT_EQ(host_.boxes[2].kind, BoxKind::Information);
    EXPECT_EQ(host_.boxes[2].text,
              GetMessageText(100, kLangEnglish)
                  + "\n\n  OK    \t1) rewt.mot\n  OK    \t2) boot.mot\n  OK    \t3) main.mot\n");
}

TEST_F(Run, BootTypeCheckAndStartMessage)
{
    // A list without a checkable shape on an E/W boot loader: the boot-type check's texts.
    state_.VersionComp = 1;
    view_.messageCheckBox = true;
    state_.MesDialogs[0] = TMesDialog{1, "Connect the printer"};
    state_.MesDialogs[1] = TMesDialog{0, ""};
    state_.MesDialogs[2] = TMesDialog{0, ""};
    engine_.before = Printer(120, "B2.00", 32, "M1.00");
    engine_.after = Printer(120, "m3.00", 32, "");
    // Both entries lack version information, and an F file stands in front of main, so the run
    // cannot compare versions at the end. The stale Target set below must then be emptied by the
    // run itself.
    std::vector<TFirmFile> list{Entry("x.mot", 'F', 1, "x", false), Entry("main.mot", 'M', 32, "M3.00", false)};
    // The engine learns the boot type during the run.
    engine_.onWrite = [&](const std::string&) { engine_.bootTypeEW = true; };
    run_.Target.MainVersion = "stale";
    EXPECT_EQ(Go(list), kIdSuccess);
    auto texts = BoxTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "Connect the printer"); // the message before the first file
    EXPECT_EQ(texts.back(), "Rewriting was successful.");
    EXPECT_EQ(run_.Target.MainVersion, ""); // no main file with information: nothing to compare

    host_.boxes.clear();
    state_.Language = kLangJapanese;
    // The version information is now there, but the F file still comes first, so the ordinary
    // version check stays impossible. The m3.00 in the closing text comes from the boot version of
    // engine_.after, whose main version is empty.
    list[1].HasInfo06 = true;
    list[0].HasInfo06 = true;
    EXPECT_EQ(Go(list), kIdSuccess);
    EXPECT_FALSE(run_.VersionCheckPossible); // the main file is not at the head of the list
    EXPECT_EQ(BoxTexts().back(), "ファームウェアの書き換えが終了しました。\r\n\r\nFirmware Version m3.00");

    // Another printer's answer after the restart says nothing of the one written.
    host_.boxes.clear();
    state_.Language = kLangEnglish;
    engine_.after.PrinterID = 0x21;
    EXPECT_EQ(Go(list), kIdVersionMismatch);
    EXPECT_EQ(host_.boxes.back().kind, BoxKind::Caution);
    EXPECT_EQ(BoxTexts().back(), state_.RunResultText);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the sentence is compared in the final-check table.
    EXPECT_EQ(BoxTexts().back().rfind("Another printer (printer ID 21h, serial number S1) answered", 0), 0u);
}

// A null en or ja means that the wording is not compared for that language, while result, box kind
// and RunResultText still are. The two flags choose what RunResultText must hold and are never
// both set in the table.
struct FinalCase {
    const char* what;
    TQVIDFile after;
    std::int32_t result;
    const char* en;
    const char* ja;
    bool noAnswer = false; // the outcome says the printer did not answer after its restart
    bool other = false;    // the outcome says another printer answered after the restart
};

// A printer with the versions the files give, as another printer may report them.
TQVIDFile Answering(std::uint8_t printerId, const std::string& serial)
{
    // Beginning with matching versions means that only the printer's identity can change the
    // outcome: a mismatch result cannot come from the version comparison.
    TQVIDFile p = Printer(120, "B2.00", 32, "M3.00");
    p.PrinterID = printerId;
    p.SerialNumber = serial;
    return p;
}

TEST_F(Run, FinalCheckTruthTableAndTexts)
{
    // The table below keeps raw pointers into these two strings, so they must be declared before
    // it, stay unchanged and live as long as it is used.
    const std::string mismatchEn =
        "Attempted rewrite to the following version of QV-R30F.\r\n\r\n    Firmware Version M3.00\r\n"
        "    (Boot Version B2.00)\r\n\r\nHowever, this printer's firmware version is as shown below. Rewriting was "
        "not successful.\r\n\r\n    Firmware Version M2.00\r\n    (Boot Version B2.00)";
    const std::string mismatchJa =
        "QV-R30F のファームウェアを次のバージョンへ書き換えようとしました\r\n\r\n    Firmware Version M3.00\r\n"
        "    (Boot Version B2.00)\r\n\r\nが、現在以下のバージョンになっています。正常に書き換えられていない可能性があります。"
        "\r\n\r\n    Firmware Version M2.00\r\n    (Boot Version B2.00)";
    // Identity goes before versions: another ID, or the same ID with serial S2 against S1, is
    // another printer even if all versions match. A missing serial number alone proves nothing, so
    // ID 20h without one still succeeds. For the same printer, a difference in boot ID or main ID
    // is a mismatch just like a different version.
    const FinalCase cases[] = {
        {"both match", Printer(120, "b2.00", 32, "m3.00"), 100,
         "Rewriting was successful.\r\n\r\nFirmware Version m3.00",
         "ファームウェアの書き換えが終了しました。\r\n\r\nFirmware Version m3.00"},
        {"main differs", Printer(120, "B2.00", 32, "M2.00"), 90, mismatchEn.c_str(), mismatchJa.c_str()},
        {"main ID differs", Printer(120, "B2.00", 33, "M3.00"), 90, nullptr, nullptr},
        {"boot differs", Printer(121, "B2.00", 32, "M3.00"), 90, nullptr, nullptr},
        {"nothing known", Printer(255, "", 32, "unknown"), 90,
         "Rewriting is finished. Please confirm the firmware version of this printer.",
         "ファームウェアの書き換えに成功しましたが、バージョンのチェックに失敗しました。\r\n"
         "手動でセルフテストを実行しファームウェアバージョンを確かめてください。"},
        {"no printer after the restart", TQVIDFile{}, 90,
         "Rewriting is finished. Please confirm the firmware version of this printer.",
         "ファームウェアの書き換えに成功しましたが、バージョンのチェックに失敗しました。\r\n"
         "手動でセルフテストを実行しファームウェアバージョンを確かめてください。",
         true},
        // The printer written is ID 20h with serial number S1.
        {"another printer with the versions written", Answering(0x21, "OTHER0099"), 90,
         "Another printer (printer ID 21h, serial number OTHER0099) answered after the restart, not the printer "
         "written (printer ID 20h, serial number S1), so the versions written could not be checked.",
         "再起動後、別のプリンタが応答しました。\r\n　応答したプリンタ：ID 21h、シリアル番号 OTHER0099\r\n"
         "　書き込んだプリンタ：ID 20h、シリアル番号 S1\r\nそのため、書き込んだバージョンを確認できませんでした。",
         false, true},
        {"same printer ID, another serial number", Answering(0x20, "S2"), 90, nullptr, nullptr, false, true},
        {"another printer ID, no serial number", Answering(0x21, ""), 90,
         "Another printer (printer ID 21h) answered after the restart, not the printer written (printer ID 20h, "
         "serial number S1), so the versions written could not be checked.",
         nullptr, false, true},
        {"same printer ID, no serial number reported", Answering(0x20, ""), 100,
         "Rewriting was successful.\r\n\r\nFirmware Version M3.00",
         "ファームウェアの書き換えが終了しました。\r\n\r\nFirmware Version M3.00"},
    };
    for (const auto& c : cases) {
        for (int lang : {kLangEnglish, kLangJapanese}) {
            SCOPED_TRACE(std::string(c.what) + (lang == kLangJapanese ? " ja" : " en"));
            FakeHost host;
            ScopedHost scope(host);
            MainState state;
            state.Language = lang;
            state.VersionComp = 1;
            ScriptedEngine engine;
            // M1.00 differs from all the versions reported afterwards, so a result of 100 shows
            // that the answer after the restart was used and not this one.
            engine.before = Printer(120, "B2.00", 32, "M1.00");
            engine.after = c.after;
            RecordingView view;
            WriteRun run(state, engine, view);
            host.defaultAnswer = BoxAnswer::Yes;
            auto list = ThreeFiles();
            list.erase(list.begin()); // boot and main: a checkable shape
            state.MesDialogs[1] = TMesDialog{0, ""};
            state.MesDialogs[2] = TMesDialog{0, ""};
            view.messageCheckBox = true;
            state.FirmFiles = list;
            EXPECT_EQ(run.DownLoadButtonClick(), c.result);
            ASSERT_FALSE(host.boxes.empty());
            const auto& last = host.boxes.back();
            EXPECT_EQ(last.kind, c.result == 100 ? BoxKind::Information : BoxKind::Caution);
            if (const char* text = lang == kLangJapanese ? c.ja : c.en) {
                EXPECT_EQ(last.text, text);
            }
            // RunResultText carries what the id alone cannot tell. It repeats the box when another
            // printer answered, holds the no-answer text when none did, and stays empty for
            // success and for a plain version mismatch.
            if (c.other)
                EXPECT_EQ(state.RunResultText, last.text);
            else
                EXPECT_EQ(state.RunResultText, c.noAnswer ? GetRunText(RunText::NoAnswerAfterRestart, lang) : "");
        }
    }
}

TEST_F(Run, FinalCheckUnknownBootTexts)
{
    state_.VersionComp = 1;
    state_.AutoWrite = 0;
    view_.messageCheckBox = true;
    state_.MesDialogs[1] = TMesDialog{0, ""};
    engine_.before = Printer(255, "", 32, "M1.00");
    engine_.after = Printer(255, "", 32, "M2.00");
    std::vector<TFirmFile> list{Entry("main.mot", 'M', 32, "M3.00")};
    EXPECT_EQ(Go(list), kIdVersionMismatch);
    // The two searches tell the two blocks of the message apart. Only the version to be written is
    // followed by a line break after its boot line; the second search, with M2.00, finds the
    // printer's present version. Boot ID 255 gives Unknown in both.
    EXPECT_NE(host_.boxes.back().text.find("    (Boot Version Unknown)\r\n"), std::string::npos);
    EXPECT_NE(host_.boxes.back().text.find("    Firmware Version M2.00\r\n    (Boot Version Unknown)"),
              std::string::npos);
}

TEST_F(Run, InterfaceCodeChangeAsksForAPowerCycle)
{
    state_.VersionComp = 1;
    view_.messageCheckBox = true;
    state_.MesDialogs[1] = TMesDialog{0, ""};
    engine_.before = Printer(255, "", 32, "M1.00");
    // The two interface codes differ before and after the write, which alone brings the additional
    // box. It comes after the success text, so that text is the last but one.
    engine_.before.InterfaceCode = 0x01015000;
    engine_.after = Printer(255, "", 32, "M3.00");
    engine_.after.InterfaceCode = 0x01016000;
    EXPECT_EQ(Go({Entry("main.mot", 'M', 32, "M3.00")}), kIdSuccess);
    const auto texts = BoxTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Rewriting was successful.\r\n\r\nFirmware Version M3.00");
    EXPECT_EQ(texts.back(), "Please turn off this printer.\r\nPlease wait 10 seconds and turn on this printer.");
}

TEST_F(Run, OldUsbDriverAndSlowNetworkBoard)
{
    state_.AutoWrite = 0;
    state_.VersionComp = 1;
    engine_.usb = true;
    engine_.before = Printer(120, "B2.00", 32, "M3.00");
    engine_.after = engine_.before;
    // In 0x01014900 the top byte 01 is the on-board type and the next two, 01 and 49, give
    // Ver1.49, below the required 1.50. With 0x00014900 the version digits are the same, but type
    // 0 turns the check off and the files are written.
    engine_.before.InterfaceCode = 0x01014900; // driver 1.49 on an on-board interface
    EXPECT_EQ(Go(ThreeFiles()), kIdUserStop);
    EXPECT_EQ(state_.RunResult, kIdUserStop); // also in an attended run
    EXPECT_EQ(
        host_.boxes.back().text,
        "QVUSB device driver is Ver1.49.\r\nIf QVUSB device driver is before Ver1.50, rewriting is not possible.");
    EXPECT_TRUE(engine_.written.empty());

    engine_.before.InterfaceCode = 0x00014900; // on-board type 0: no check
    state_.RunResult = 0;
    host_.defaultAnswer = BoxAnswer::Yes;
    EXPECT_EQ(Go(ThreeFiles()), kIdSuccess);

    engine_.usb = false;
    engine_.network = true;
    engine_.netProduct = "orvex gq-l40";
    // The limit of 120 is not itself slow, so that row expects no question. Version 105 is printed
    // as Ver1.05, while 100 drops the sentence that names the version. The product name is set in
    // lower case and still recognised.
    const struct {
        std::uint32_t version;
        const char* text; // nullptr: no question
    } boards[] = {
        {105,
         "GQ-L40 is Ver1.05.\r\nIf GQ-L40 is earlier than Ver1.20,\r\nrewriting will take from 30 to 90 "
         "minutes.\r\n\r\nDo you want to execute?"},
        {100,
         "If GQ-L40 is earlier than Ver1.20,\r\nrewriting will take from 30 to 90 minutes.\r\n\r\nDo you want "
         "to execute?"},
        {120, nullptr},
    };
    for (const auto& b : boards) {
        host_.boxes.clear();
        // The board's version sits in the upper 16 bits of the interface code: 105 is 0x69, so the
        // code becomes 0x00690000.
        engine_.before.InterfaceCode = b.version << 16;
        host_.answers = {BoxAnswer::No};
        const std::int32_t r = Go(ThreeFiles());
        const auto texts = BoxTexts();
        const bool asked = b.text && std::find(texts.begin(), texts.end(), b.text) != texts.end();
        EXPECT_EQ(asked, b.text != nullptr) << b.version;
        EXPECT_EQ(r, b.text ? kIdUserStop : kIdSuccess) << b.version;
        // In the last row nothing is asked, so the scripted No may still be waiting. Left there,
        // it could answer a question in the run after the loop.
        host_.answers.clear();
    }
    // The interface code still holds version 120 from the last row, so no question gets in the way
    // and the revision is what this run adds. The run must pass the longer wait and the budget to
    // the engine.
    engine_.zelpRev = "revi";
    Go(ThreeFiles());
    EXPECT_EQ(engine_.extendedWait, 5);
    EXPECT_EQ(engine_.budget, 64);
}

TEST_F(Run, AfterFileMessageModeAndHistoryOfEarlyEnds)
{
    // No checkable shape: every after-file slot asks before the next file.
    state_.AutoWrite = 1;
    // The flags start at 0 so that the 1 checked below must have been set by the run. With an F
    // file in front of main, slot 3 is set too, although the list has only two files.
    for (int i = 1; i <= 3; ++i)
        state_.MesDialogs[static_cast<std::size_t>(i)] = TMesDialog{0, ""};
    engine_.before = Printer(120, "B2.00", 32, "M3.00");
    std::vector<TFirmFile> list{Entry("a.mot", 'F', 1, "x"), Entry("main.mot", 'M', 32, "M9")};
    EXPECT_EQ(Go(list), kIdSuccess);
    EXPECT_FALSE(run_.VersionCheckPossible);
    EXPECT_EQ(state_.MesDialogs[1]->DialogFlag, 1);
    EXPECT_EQ(state_.MesDialogs[3]->DialogFlag, 1);

    // A checkable shape without the boot-ID check: the files follow each other.
    engine_.after = Printer(120, "B2.00", 32, "M9");
    EXPECT_EQ(Go({Entry("main.mot", 'M', 32, "M9")}), kIdSuccess);
    EXPECT_EQ(state_.MesDialogs[1]->DialogFlag, 0);
}

} // namespace
} // namespace qv
