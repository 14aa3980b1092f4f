// The main window under the offscreen platform: its sheets, the user level,
// the start message and the close rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QTabWidget>
#include <QTest>

#include "flashtool/tests/scripted_engine.h"
#include "flashtool/ui/main_window.h"
#include "flashtool/ui/write_page.h"
#include "platform/fake_host.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

using testing_support::ReadAll;
using testing_support::TempDir;

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() : scope_(host_) {}
    FakeHost host_;
    ScopedHost scope_;
    MainState state_;
    TempDir dir_;
};

TEST_F(MainWindowTest, ShowsWithItsFiveSheets)
{
    MainWindow w(state_);
    w.ApplyLanguage();
    w.ApplyUserLevel();
    w.ApplyWindowState();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.objectName(), "MainForm");
    ASSERT_EQ(w.Pages()->count(), 5);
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
    EXPECT_EQ(w.Pages()->currentIndex(), 2);
    w.CloseWindow();
}

TEST_F(MainWindowTest, StartMessageRunsTheWriteOnceAfterItsWait)
{
    state_.AutoWrite = 2;
    state_.SaveOnExit = 1;
    MainWindow w(state_);
    int runs = 0;
    w.SetRunStep([&](MainState&) {
        ++runs;
        return kIdSuccess;
    });
    w.SetOwnSettings(dir_ / "Romburn.ini", false);
    w.PostAutoWrite();
    w.PostAutoWrite();
    QCoreApplication::postEvent(&w, new AutoWriteEvent(100, 5)); // not counted
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 20000));
    EXPECT_EQ(w.AutoWriteStarts(), 2);
    EXPECT_EQ(state_.RunResult, kIdSuccess);
    EXPECT_EQ(state_.SaveOnExit, 0);
    EXPECT_TRUE(w.Closing()); // the run closed the window
    // The clean one-shot run reset AutoWrite in the own settings file, and only that.
    EXPECT_EQ(ReadAll(dir_ / "Romburn.ini"), "[Application]\r\nAutoWrite=0\r\n");
    QTest::qWait(50);
    EXPECT_EQ(runs, 1);
}

TEST_F(MainWindowTest, CloseSavesOnlyAnOwnFileLoadedAtThisStart)
{
    const std::string own = dir_.Write("Romburn.ini", "[Application]\r\nMutex=0\r\n");
    state_.SaveOnExit = 1;
    {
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

TEST_F(MainWindowTest, CloseWhileBusyAsksAndAFailedSaveIsShown)
{
    state_.Busy = 1;
    MainWindow w(state_);
    w.SetOwnSettings(dir_ / "no/such/folder/Romburn.ini", true);
    w.show();
    host_.answers = {BoxAnswer::No};
    EXPECT_FALSE(w.close());
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, GetMessageText(kIdAbortQuestion, state_.Language));
    EXPECT_TRUE(w.isVisible());

    state_.Busy = 0;
    state_.SaveOnExit = 1;
    EXPECT_TRUE(w.close());
    ASSERT_EQ(host_.boxes.size(), 2u);
    EXPECT_EQ(host_.boxes[1].kind, BoxKind::Caution); // the save failed and says so
}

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
    state_.Comm.COMPort = 2;
    MainWindow w(state_);
    w.SetProgramPath(dir_ / "Romburn");
    ScriptedEngine engine;
    engine.before.PrinterID = 0x20;
    engine.before.ModelName = "QV-R30F";
    engine.before.MainID = 32;
    engine.before.MainVersion = "1.00";
    engine.after = engine.before;
    engine.after.MainVersion = "2.00";
    WriteRun run(state_, engine, *w.Writer());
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
    EXPECT_EQ(history.rfind("1,QV-R30F,-,main.mot,COM3,", 0), 0u) << history;
    EXPECT_EQ(history.substr(history.size() - 18), ",0,1.00,32,-,-,,\r\n");
    EXPECT_EQ(state_.Busy, 0);
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // test discovery runs without the test environment
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
