// The main window under the offscreen platform: its sheets, the user level,
// the start message and the close rules.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <sys/stat.h>

#include "flashtool/core/message_sink.h"
#include "flashtool/tests/scripted_engine.h"
#include "flashtool/ui/history_page.h"
#include "flashtool/ui/main_window.h"
#include "flashtool/ui/write_page.h"
#include "platform/fake_host.h"
#include "platform/profile_file.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

using testing_support::ReadAll;
using testing_support::TempDir;

// Every test gets its own fake host, state and temporary folder, so boxes, settings and files from
// one test cannot reach the next. The windows are locals of the test bodies and work on a
// MainState that outlives them; tests that pass state_ read results such as RunResult and
// SaveOnExit back from it.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() : scope_(host_) {}
    // Must stay declared before scope_: members are built in declaration order, and scope_ takes a
    // reference to this object. Destruction runs the other way, so the scope ends while the host
    // still exists.
    FakeHost host_;
    ScopedHost scope_;
    MainState state_;
    TempDir dir_;
};

// Checks the sheets twice on one window: first with the default state, then after the language,
// user level and debug switch have changed in the state and the matching Apply calls have carried
// them into the window.
TEST_F(MainWindowTest, ShowsWithItsFiveSheets)
{
    MainWindow w(state_);
    w.ApplyLanguage();
    w.ApplyUserLevel();
    w.ApplyWindowState();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.objectName(), "MainForm");
    ASSERT_EQ(w.Pages()->count(), 5);
    // The three arrays share the tab index with Sheet(i) and Frame(i), so an entry moved in one
    // must move in all. Object names stay the same in both languages; the captions change.
    const char* frames[] = {"CommSetupFrame", "FirmFileFrame", "DownLoadFrame", "CheckFrame", "HistoryFrame"};
    const char* captions[] = {"Comm setup", "File setup", "Execute", "Check", "History"};
    const char* captionsJa[] = {"通信設定", "ファイル指定", "書き込み実行", "書き込みチェック", "書き込み履歴"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.Sheet(i)->objectName(), QString("TabSheet%1").arg(i + 1));
        EXPECT_EQ(w.Frame(i)->objectName(), frames[i]);
        EXPECT_EQ(w.Pages()->tabText(i), captions[i]);
    }
    EXPECT_EQ(w.windowTitle(), "Romburn for Windows Ver4.00 beta2 ");
    // All sheets but check (debug only) and history (from its menu item).
    EXPECT_TRUE(w.Pages()->isTabVisible(0));
    EXPECT_TRUE(w.Pages()->isTabVisible(1));
    EXPECT_TRUE(w.Pages()->isTabVisible(2));
    EXPECT_FALSE(w.Pages()->isTabVisible(3));
    EXPECT_FALSE(w.Pages()->isTabVisible(4));
    EXPECT_EQ(w.Pages()->currentIndex(), 0);

    // Writing to the state alone is not what the checks rely on; the Apply calls below bring the
    // new values into the window that is already showing.
    state_.Language = kLangJapanese;
    state_.UserLevel = 1;
    state_.DebugPages = 1;
    w.ApplyLanguage();
    w.ApplyDebugPages();
    w.ApplyUserLevel();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.Pages()->tabText(i).toStdString(), captionsJa[i]);
    EXPECT_FALSE(w.Pages()->isTabVisible(0));
    EXPECT_TRUE(w.Pages()->isTabVisible(2));
    EXPECT_TRUE(w.Pages()->isTabVisible(3));
    // Sheet 0 was in front and is now hidden for user level 1, so the execute sheet at index 2 has
    // to come forward.
    EXPECT_EQ(w.Pages()->currentIndex(), 2);
    w.CloseWindow();
}

// Several start messages are queued, yet the run step must be entered once. A successful run also
// stores its result, clears SaveOnExit and closes the window without any call from the test.
TEST_F(MainWindowTest, StartMessageRunsTheWriteOnceAfterItsWait)
{
    state_.AutoWrite = 2;
    state_.SaveOnExit = 1;
    MainWindow w(state_);
    int runs = 0;
    // Stands in for the real write: it counts its calls and reports success, which is the value
    // expected in RunResult later.
    w.SetRunStep([&](MainState&) {
        ++runs;
        return kIdSuccess;
    });
    // The file does not exist yet and is marked as not loaded, so whatever it holds at the end was
    // put there by the run itself and not by a general save at close.
    w.SetOwnSettings(dir_ / "Romburn.ini", false);
    w.PostAutoWrite();
    w.PostAutoWrite();
    // The event must come from new, because postEvent hands ownership to Qt's queue, which deletes
    // it after delivery. With this one there are three messages, but AutoWriteStarts stays at 2,
    // the number of PostAutoWrite calls.
    QCoreApplication::postEvent(&w, new AutoWriteEvent(100, 5)); // not counted
    // qWaitFor processes events between looks at the condition, which lets the posted messages and
    // the wait before the run take place. The 20 seconds are an upper limit, not a delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 20000));
    EXPECT_EQ(w.AutoWriteStarts(), 2);
    EXPECT_EQ(state_.RunResult, kIdSuccess);
    EXPECT_EQ(state_.SaveOnExit, 0);
    EXPECT_TRUE(w.Closing()); // the run closed the window
    // The clean one-shot run reset AutoWrite in the own settings file, and only that.
    EXPECT_EQ(ReadAll(dir_ / "Romburn.ini"), "[Application]\r\nAutoWrite=0\r\n");
    // Keeps events flowing a little longer, so that a second run started by a leftover message
    // would show up in the count.
    QTest::qWait(50);
    EXPECT_EQ(runs, 1);
}

// The same file goes through two closes that differ in the flag given to SetOwnSettings. With
// false it must keep its exact bytes even though SaveOnExit is set; with true it is saved, keeps
// Mutex=0 and gains a Communication section.
TEST_F(MainWindowTest, CloseSavesOnlyAnOwnFileLoadedAtThisStart)
{
    const std::string own = dir_.Write("Romburn.ini", "[Application]\r\nMutex=0\r\n");
    state_.SaveOnExit = 1;
    {
        // The first window works on a copy, so nothing it changes on its way out, such as
        // SaveOnExit, can influence the second window's close.
        MainState copy = state_;
        MainWindow w(copy);
        w.SetOwnSettings(own, false);
        w.show();
        w.CloseWindow();
        EXPECT_TRUE(w.Closing());
        EXPECT_EQ(ReadAll(own), "[Application]\r\nMutex=0\r\n");
    }
    MainWindow w(state_);
    w.SetOwnSettings(own, true);
    w.show();
    w.CloseWindow();
    const std::string saved = ReadAll(own);
    EXPECT_NE(saved.find("Mutex=0\r\n"), std::string::npos);
    EXPECT_NE(saved.find("[Communication]\r\n"), std::string::npos);
    EXPECT_TRUE(host_.boxes.empty());
}

// Two closes of one window: the first is refused by the user's answer while busy, the second goes
// through although the settings cannot be written.
TEST_F(MainWindowTest, CloseWhileBusyAsksAndAFailedSaveIsShown)
{
    state_.Busy = 1;
    MainWindow w(state_);
    // The parent folders do not exist, so the save at close has to fail.
    w.SetOwnSettings(dir_ / "no/such/folder/Romburn.ini", true);
    w.show();
    host_.answers = {BoxAnswer::No};
    // QWidget::close returns false when the window refuses the close event, which is how the No
    // answer becomes visible here.
    EXPECT_FALSE(w.close());
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, GetMessageText(kIdAbortQuestion, state_.Language));
    EXPECT_TRUE(w.isVisible());

    // With Busy cleared no second question may appear. The box count therefore grows from 1 to 2
    // through the save failure alone, and that failure does not keep the window open.
    state_.Busy = 0;
    state_.SaveOnExit = 1;
    EXPECT_TRUE(w.close());
    ASSERT_EQ(host_.boxes.size(), 2u);
    EXPECT_EQ(host_.boxes[1].kind, BoxKind::Caution); // the save failed and says so
}

// An own settings file that cannot be read back at close is left as it was (a
// save would cut it to the keys it writes), and that is said: in a box, or on
// standard error where no box shows.
TEST_F(MainWindowTest, CloseLeavesAnOwnFileItCannotReadBackAndSaysWhy)
{
    const std::string own = dir_ / "Romburn.ini";
    // A FIFO exists and has a path like any file but is not a regular file. Opening one for
    // reading normally blocks until a writer comes, so the close has to notice the file type
    // instead of simply reading.
    ASSERT_EQ(::mkfifo(own.c_str(), 0644), 0);
    std::vector<UnshownMessage> lines;
    // The sink's lambda writes into lines, which is declared first and so outlives the sink.
    ScopedMessageSink sink([&lines](const UnshownMessage& m) { lines.push_back(m); });
    // The two user levels together must give one box and one sink message: each close reports the
    // failure once, in one place or the other.
    for (const int userLevel : {0, 2}) {
        MainState s = state_;
        s.SaveOnExit = 1;
        s.UserLevel = userLevel;
        MainWindow w(s);
        w.SetOwnSettings(own, true);
        w.show();
        w.CloseWindow();
        EXPECT_TRUE(w.Closing());
    }
    const std::string notSaved = GetOwnText(OwnText::SettingsNotSaved, state_.Language);
    const std::string why = "It could not be read (not a regular file), so it was left as it was.";
    ASSERT_EQ(host_.boxes.size(), 1u);
    // The box puts the path on a line of its own between the message and the reason. The sink
    // message carries the path separately in about, so its text joins the two parts with a space.
    EXPECT_EQ(host_.boxes[0].text, notSaved + "\n" + own + "\n" + why);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, notSaved + " " + why);
    EXPECT_EQ(lines[0].about, own);
    struct stat st {};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    // A save that replaced the path with a new file would leave a regular file here, so the type
    // shows that the entry was left alone.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// No start message is posted, so the window closes before any run. The result must then be
// kIdUserStop, so that an unattended start which wrote nothing does not look like a success.
TEST_F(MainWindowTest, UnattendedCloseBeforeTheWriteIsAStop)
{
    state_.AutoWrite = 1;
    MainWindow w(state_);
    w.show();
    w.CloseWindow();
    EXPECT_EQ(state_.RunResult, kIdUserStop);
}

// An unattended start through the window: the start message, the wait, the
// run over a scripted engine, one history line per file, the result and the close.
TEST_F(MainWindowTest, UnattendedRunThroughTheWritePage)
{
    state_.AutoWrite = 1;
    state_.UserLevel = 1;
    state_.VersionComp = 1;
    state_.HistoryFile = dir_ / "runs.csv";
    // Counted from zero: the value 2 appears as COM3 in the history line checked below.
    state_.Comm.COMPort = 2;
    MainWindow w(state_);
    w.SetProgramPath(dir_ / "Romburn");
    ScriptedEngine engine;
    engine.before.PrinterID = 0x20;
    engine.before.ModelName = "QV-R30F";
    engine.before.MainID = 32;
    engine.before.MainVersion = "1.00";
    // The printer answers the same after the write except for the main version, which goes from
    // 1.00 to 2.00 and so matches the VerStr of the file.
    engine.after = engine.before;
    engine.after.MainVersion = "2.00";
    WriteRun run(state_, engine, *w.Writer());
    // The page and the run need each other: the run is built with the page, and the page then gets
    // the run's address. Both must be joined before the start message is handled.
    w.Writer()->SetRun(&run);
    TFirmFile main;
    main.FilePath = "/fw/main.mot";
    main.FileName = "main.mot";
    main.FileType = 'M';
    main.TrueMain = 1;
    main.HasInfo06 = 1;
    main.VerID = 32;
    main.VerStr = "2.00";
    main.PtrName = "QV-R30F"; // the page shows the file's model while it writes
    state_.FirmFiles = {main};
    // Passes the state's port to the page before the write starts. The value returned by
    // DownLoadButtonClick is what ends up in RunResult.
    w.SetRunStep([&](MainState& s) {
        w.Writer()->ShowCommPort(s.Comm);
        return run.DownLoadButtonClick();
    });
    w.ApplyUserLevel();
    w.ApplyWindowState();
    w.PostAutoWrite();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Closing(); }, 20000));
    EXPECT_EQ(state_.RunResult, kIdSuccess);
    EXPECT_EQ(engine.written, std::vector<std::string>{"/fw/main.mot!"});
    EXPECT_TRUE(host_.boxes.empty());
    const std::string history = ReadAll(dir_ / "runs.csv");
    // rfind with position 0 can match at the very start alone, so this is a prefix test.
    EXPECT_EQ(history.rfind("1,QV-R30F,-,main.mot,COM3,", 0), 0u) << history;
    // The expected ending is 18 characters long, counting \r\n. Checking the two ends leaves out
    // the run's times between them, which differ on every run; 1.00 and 32 are the version and ID
    // from before the write.
    EXPECT_EQ(history.substr(history.size() - 18), ",0,1.00,32,-,-,,\r\n");
    EXPECT_EQ(state_.Busy, 0);
}

// The task bar shows the window's own title: a write's progress is that
// title (whichever sheet is in front), and nothing lends a box's title a
// suffix (the display name the platform appends to every title).
TEST_F(MainWindowTest, WriteProgressIsTheWindowTitle)
{
    MainWindow w(state_);
    ScriptedEngine engine;
    engine.before.PrinterID = 0x20;
    engine.before.MainVersion = "1.00";
    engine.after = engine.before;
    WriteRun run(state_, engine, *w.Writer());
    w.Writer()->SetRun(&run);
    TFirmFile file;
    file.FilePath = "/fw/main.mot";
    file.FileName = "main.mot";
    state_.FirmFiles = {file};
    w.SetRunStep([&](MainState&) { return run.DownLoadButtonClick(); });
    w.ApplyUserLevel();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), "Romburn for Windows Ver4.00 beta2 ");
    // Taken before the write, so that the callback can show the name is the same in the middle of
    // it.
    const QString displayName = QGuiApplication::applicationDisplayName();

    std::vector<QString> titles, names;
    // Runs inside the write, while the button click below is still being handled, and so sees the
    // title as it is during the work. The titles are collected here and compared afterwards.
    engine.onWrite = [&](const std::string&) {
        // Progress is given in tenths of a percent: 375 becomes 37.5% and 1000 becomes 100.0%. The
        // second argument selects the word, 2 giving Writing and 3 giving Finish.
        engine.progress(375, 2);
        titles.push_back(w.windowTitle());
        w.Pages()->setCurrentIndex(kSheetComm); // the user looks at another sheet
        titles.push_back(w.windowTitle());
        engine.progress(1000, 3);
        titles.push_back(w.windowTitle());
        names.push_back(QGuiApplication::applicationDisplayName());
    };
    // click() calls its handlers directly, so the write and its callback are over when it returns
    // and the lists are complete.
    w.Writer()->DownLoadButton()->click();
    EXPECT_EQ(titles, (std::vector<QString>{"Writing...37.5%", "Writing...37.5%", "Finish...100.0%"}));
    EXPECT_EQ(names, std::vector<QString>{displayName});
    EXPECT_FALSE(host_.boxes.empty()); // the result box, titled by its kind alone
    EXPECT_EQ(w.windowTitle(), "Romburn for Windows Ver4.00 beta2 ");
    w.CloseWindow();
}

// The default history file lies beside the program wherever it is copied:
// showing the history sheet pins no folder into the settings file; a file the
// user opened is kept.
TEST_F(MainWindowTest, TheDefaultHistoryFileIsNeverPinnedIntoTheSettings)
{
    // This one row lies next to the program path set below, under the program's name with .csv, so
    // finding it in the list proves the default file was used.
    dir_.Write("Romburn.csv", "1,QV-A,S1,a.mot,COM1,2006/01/09 08:05,01/09/2006 08:05,0,,\r\n");
    const std::string other = dir_.Write("other.csv", "");
    const struct {
        const char* what;
        std::vector<std::vector<std::string>> chosen; // the chooser's answers
        bool open;
        std::string saved;
    } cases[] = {
        {"the sheet shown", {}, false, ""},
        {"a file opened on the sheet", {{other}}, true, other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh state for each case, so that a history file chosen in one cannot carry over. The
        // settings file is shared, and each close saves its own value over the earlier one.
        MainState state;
        state.SaveOnExit = 1;
        MainWindow w(state);
        w.SetProgramPath(dir_ / "Romburn");
        w.SetOwnSettings(dir_ / "Romburn.ini", true);
        w.ApplyUserLevel();
        w.show();
        w.Item("HistoryItem")->trigger();
        EXPECT_EQ(w.History()->List()->topLevelItemCount(), 1); // the default file is read
        // Loads the fake host's answers for the file chooser; the first case leaves them empty
        // since it opens nothing.
        host_.chooserAnswers = {c.chosen.begin(), c.chosen.end()};
        if (c.open)
            w.History()->OpenFileClick();
        w.CloseWindow();
        ProfileFile saved(dir_ / "Romburn.ini");
        ASSERT_TRUE(saved.Load());
        // The fallback "?" equals neither expected value, so an absent key cannot pass for an
        // empty one. The first case must leave the key present but empty.
        EXPECT_EQ(saved.ReadString("History", "HistoryFile", "?"), c.saved);
    }
}

// The pre-write check's debug boxes on the write sheet, as a technician in
// debug mode meets them: the skip question (its list, its start file, its
// answer) and the version summaries before and after the run.
TEST_F(MainWindowTest, DebugSkipQuestionAndVersionBoxesDecideTheFilesWritten)
{
    // The bytes EF BD A5 are a small middle dot in UTF-8. The literal is split before boot.mot
    // because a hex escape takes in every hex digit that follows, and the b would become part of
    // it; rewt.mot and main.mot begin with letters that are not hex digits.
    const std::string skipBoot = "\r\n\xEF\xBD\xA5rewt.mot\t(Boot rewrite program file)\r\n\xEF\xBD\xA5"
                                 "boot.mot\t(Boot program file)";
    const std::vector<std::string> all{"/fw/rewt.mot", "/fw/boot.mot", "/fw/main.mot!"};
    // In each case start and filesInRun add up to the three files. With two files skipped, start
    // is 2 and one file is written; with the skip declined, start is 0 and all three are. An empty
    // question means that none may be asked, though files can still be skipped.
    const struct {
        const char* what;
        bool skipDlg, showVer, unattended;
        BoxAnswer answer;
        TQVIDFile printer;
        std::string question; // asked of the user, or reported in an unattended run
        int start, filesInRun;
        std::vector<std::string> written;
        std::vector<std::string> plain; // the summaries' first lines
    } cases[] = {
        {"main differs, skip accepted",
         true,
         false,
         false,
         BoxAnswer::Yes,
         Printer(120, "B2.00", 31, "M2.00"),
         skipBoot + "\r\n\r\n\r\nStart File No : 2",
         2,
         1,
         {"/fw/main.mot!"},
         {}},
        {"main differs, skip declined",
         true,
         false,
         false,
         BoxAnswer::No,
         Printer(120, "B2.00", 31, "M2.00"),
         skipBoot + "\r\n\r\n\r\nStart File No : 2",
         0,
         3,
         all,
         {}},
        {"printer holds all, skip accepted",
         true,
         false,
         false,
         BoxAnswer::Yes,
         Printer(120, "B2.00", 32, "M3.00"),
         skipBoot + "\r\n\xEF\xBD\xA5main.mot\t(Main program file)\r\n\r\n\r\nStart File No : 3",
         3,
         0,
         {},
         {}},
        {"printer holds all, skip declined",
         true,
         false,
         false,
         BoxAnswer::No,
         Printer(120, "B2.00", 32, "M3.00"),
         skipBoot + "\r\n\xEF\xBD\xA5main.mot\t(Main program file)\r\n\r\n\r\nStart File No : 3",
         0,
         3,
         all,
         {}},
        {"no question without the box",
         false,
         false,
         false,
         BoxAnswer::No,
         Printer(120, "B2.00", 31, "M2.00"),
         "",
         2,
         1,
         {"/fw/main.mot!"},
         {}},
        {"unattended: reported and accepted",
         true,
         false,
         true,
         BoxAnswer::No,
         Printer(120, "B2.00", 31, "M2.00"),
         skipBoot + "\r\n\r\n\r\nStart File No : 2",
         2,
         1,
         {"/fw/main.mot!"},
         {}},
        {"version summaries",
         false,
         true,
         false,
         BoxAnswer::No,
         Printer(120, "B2.00", 31, "M2.00"),
         "",
         2,
         1,
         {"/fw/main.mot!"},
         {"[Before]", "[After]", "After 00000000 == Before 00000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Hides nothing but the fixture's host for this case: a host per case keeps the boxes of
        // earlier cases out of the counts below.
        FakeHost host;
        ScopedHost scope(host);
        // In the unattended case this is No, yet the files must still be skipped, which shows that
        // the answer was not taken from a box.
        host.answers = {c.answer};
        std::vector<UnshownMessage> reported;
        ScopedMessageSink sink([&](const UnshownMessage& m) { reported.push_back(m); });
        MainState state;
        state.DebugPages = 1;
        state.AutoWrite = c.unattended ? 1 : 0;
        MainWindow w(state);
        // Comes before the boxes are clicked, since SkipDlg and ShowVer belong to the debug mode
        // under test.
        w.ApplyDebugPages();
        ScriptedEngine engine;
        engine.before = c.printer;
        // After the run the printer always reports main ID 32 and M3.00, the same values as in the
        // cases where it holds everything from the start.
        engine.after = Printer(120, "B2.00", 32, "M3.00");
        WriteRun run(state, engine, *w.Writer());
        w.Writer()->SetRun(&run);
        state.FirmFiles = ThreeFiles();
        w.SetRunStep([&](MainState&) { return run.DownLoadButtonClick(); });
        w.ApplyUserLevel();
        w.Pages()->setCurrentIndex(kSheetExecute);
        if (c.skipDlg)
            w.findChild<QCheckBox*>("SkipDlg")->click();
        if (c.showVer)
            w.findChild<QCheckBox*>("ShowVer")->click();
        w.Writer()->DownLoadButton()->click();

        EXPECT_EQ(run.Before.StartIndex, c.start);
        EXPECT_EQ(run.FilesInRun, c.filesInRun);
        EXPECT_EQ(engine.written, c.written);
        // This opening tells the skip question from the other boxes, such as summaries and
        // results, which are not compared as questions.
        const std::string skip = "Do you skip the rewriting of the following files?\r\n\r\n";
        std::vector<std::string> questions, plain;
        // Questions are gathered from the boxes and from the sink into one list, so attended and
        // unattended cases share one check and a question given in both places would count twice.
        for (const auto& b : host.boxes) {
            if (b.text.rfind(skip, 0) == 0)
                questions.push_back(b.text);
            if (b.plain)
                plain.push_back(b.text.substr(0, b.text.find('\r')));
        }
        for (const auto& m : reported)
            if (m.text.rfind(skip, 0) == 0)
                questions.push_back(m.text);
        const std::string asked = skip + c.question;
        EXPECT_EQ(questions, c.question.empty() ? std::vector<std::string>{} : std::vector<std::string>{asked});
        EXPECT_EQ(plain, c.plain);
    }
}

// RaiseFromOtherInstance returns true when it had a minimised window to restore, and false on the
// second call, when the window is already up.
TEST_F(MainWindowTest, MinimisedWindowIsRestoredOnRequest)
{
    state_.WindowState = 1;
    MainWindow w(state_);
    w.ApplyWindowState();
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(w.RaiseFromOtherInstance());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_FALSE(w.RaiseFromOtherInstance());
    w.CloseWindow();
}

} // namespace
} // namespace qv

// The application object lives for exactly the run of the tests.
int main(int argc, char** argv)
{
    // Has to happen before QApplication is built, because Qt picks its platform plugin there. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // test discovery runs without the test environment
    QApplication app(argc, argv);
    // The tests close their windows one after another, and the closing of the last open one must
    // not make the application quit while later tests still need its event loop.
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
