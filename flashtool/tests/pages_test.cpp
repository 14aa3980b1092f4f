// The write and history pages under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <sys/stat.h>
#include <unistd.h>

#include "flashtool/core/history.h"
#include "flashtool/core/message_sink.h"
#include "flashtool/core/message_table.h"
#include "flashtool/ui/history_page.h"
#include "flashtool/ui/write_page.h"
#include "platform/fake_host.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

using testing_support::ReadAll;
using testing_support::TempDir;

class Pages : public ::testing::Test {
protected:
    Pages() : scope_(host_) { state_.Language = kLangEnglish; }
    FakeHost host_;
    ScopedHost scope_;
    MainState state_;
    TempDir dir_;
};

TEST_F(Pages, BeginEndWriteStateAndRequestStop)
{
    WritePage page(state_, dir_ / "Romburn.csv");
    int busyCalls = 0;
    page.setBusy = [&](bool) { ++busyCalls; };
    EXPECT_TRUE(page.DownLoadButton()->isEnabled());
    EXPECT_FALSE(page.StopButton()->isEnabled());
    EXPECT_FALSE(page.RequestStop()); // not running: no question
    EXPECT_TRUE(host_.boxes.empty());

    page.BeginWriteState();
    EXPECT_EQ(state_.Busy, 1);
    EXPECT_FALSE(page.DownLoadButton()->isEnabled());
    EXPECT_FALSE(page.BeforeButton()->isEnabled());
    EXPECT_TRUE(page.StopButton()->isEnabled());
    host_.answers = {BoxAnswer::No, BoxAnswer::Yes};
    EXPECT_FALSE(page.RequestStop());
    EXPECT_FALSE(page.StopFlag());
    page.StopButton()->click();
    EXPECT_TRUE(page.StopFlag());
    ASSERT_EQ(host_.boxes.size(), 2u);
    EXPECT_EQ(host_.boxes[0].text, GetMessageText(61, kLangEnglish));

    state_.UserLevel = 1;
    page.EndWriteState();
    EXPECT_EQ(state_.Busy, 0);
    EXPECT_TRUE(page.DownLoadButton()->isEnabled());
    EXPECT_FALSE(page.BeforeButton()->isEnabled()); // write sheet only: no way back
    EXPECT_FALSE(page.StopButton()->isEnabled());
    EXPECT_EQ(busyCalls, 2);
}

TEST_F(Pages, ProgressTimeoutAndPortLabels)
{
    WritePage page(state_, dir_ / "Romburn.csv");
    page.ShowProgress(375, 2);
    EXPECT_EQ(page.Bar(1)->value(), 375);
    EXPECT_EQ(page.BarLabel(1)->text(), "37.5%");
    EXPECT_TRUE(page.BarLabel(1)->isVisibleTo(&page));
    EXPECT_FALSE(page.BarLabel(0)->isVisibleTo(&page));
    page.ShowProgress(5000, 3);
    EXPECT_EQ(page.Bar(2)->value(), 1000);
    EXPECT_LE(page.Bar(3)->value(), 1000);
    page.ShowProgress(0, 100);
    EXPECT_EQ(page.Bar(1)->value(), 0);
    EXPECT_EQ(page.StartLabel()->text(), " Initialize");
    page.ShowProgress(990, 1);
    page.AdvanceProgress(30, 1);
    EXPECT_EQ(page.Bar(0)->value(), 1000);

    page.ShowTimeout(28, true, 1);
    EXPECT_EQ(page.TimeOutLabel(0)->text(), "Timeout : 3s");
    page.ShowTimeout(0, false, 100);
    EXPECT_EQ(page.TimeOutLabel(0)->text(), "");

    TCommFile usb;
    usb.IF = kIfUsb;
    usb.USBPort = 7;
    page.ShowCommPort(usb);
    EXPECT_EQ(page.PortName(), "QVUSB007");
    EXPECT_EQ(page.PortLabel()->text(), "QVUSB007 (USB Port)");
}

TEST_F(Pages, HistoryLineFromThePage)
{
    WritePage page(state_, dir_ / "Romburn.csv");
    TCommFile serial;
    page.ShowCommPort(serial);
    page.ShowFileLabels({}, 0);
    page.WriteHistoryRecord(0);
    const std::string text = ReadAll(dir_ / "Romburn.csv");
    // "0,Printer,-,File,COM1,<dates>,0,-,-,-,-,," with a CR LF.
    EXPECT_EQ(text.rfind("0,Printer,-,File,COM1,", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 14), ",0,-,-,-,-,,\r\n");

    // A history file in a missing folder: the default file takes the line and
    // becomes the history file (an empty name, so no folder is pinned).
    state_.HistoryFile = dir_ / "gone/h.csv";
    page.WriteHistoryRecord(1);
    EXPECT_EQ(state_.HistoryFile, "");
    const std::string after = ReadAll(dir_ / "Romburn.csv");
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2);
    EXPECT_EQ(after.rfind(text, 0), 0u); // the first line is still there

    // Neither file can be written: the default still becomes the history file.
    WritePage nowhere(state_, dir_ / "gone/Romburn.csv");
    state_.HistoryFile = dir_ / "gone/h.csv";
    nowhere.WriteHistoryRecord(1);
    EXPECT_EQ(state_.HistoryFile, "");
}

TEST_F(Pages, HistoryPageColumnsDropAndDelete)
{
    HistoryPage page(state_);
    page.SetDefaultPath(dir_ / "Romburn.csv");
    const std::string path =
        dir_.Write("h.CSV",
                   "1,QV-A,S1,a.mot,COM1,2006/01/09 08:05,01/09/2006 08:05,0,,\r\n0,QV-B,-,b.mot,COM2,2007/02/03 "
                   "04:05,02/03/2007 04:05,0,,\r\n1,QV-C,-,c.mot,COM3,2008/01/01 00:00,01/01/2008 00:00,0,,\r\n");
    EXPECT_TRUE(page.List()->DragDrogAccept()) << "the list is the page's drop target";
    page.DropFiles({path, "/ignored.csv"});
    QTreeWidget* list = page.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->headerItem()->text(1), "Printer name");
    EXPECT_EQ(list->headerItem()->text(5), "Execute date");
    // The result is the row's picture; its tip spells it out.
    EXPECT_EQ(list->topLevelItem(0)->text(0), "");
    EXPECT_FALSE(list->topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(list->topLevelItem(0)->toolTip(0), "OK");
    EXPECT_EQ(list->topLevelItem(1)->toolTip(0), "NG");
    EXPECT_EQ(list->topLevelItem(0)->text(5), "01/09/2006 08:05");
    EXPECT_EQ(state_.HistoryFile, path);

    state_.Language = kLangJapanese;
    page.ApplyLanguage();
    page.FillHistoryList();
    EXPECT_EQ(list->headerItem()->text(1), "プリンタ名");
    EXPECT_EQ(list->topLevelItem(0)->text(5), "2006/01/09 08:05");
    EXPECT_EQ(list->topLevelItem(0)->toolTip(0), "○");

    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    page.DeleteSelected();
    EXPECT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(ReadAll(path), "0,QV-B,-,b.mot,COM2,2007/02/03 04:05,02/03/2007 04:05,0,,\r\n");

    page.DropFiles({dir_.Write("notes.txt", "x")});
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, GetMessageText(80, kLangJapanese));

    // A read-only history file shows an empty list.
    const std::string ro = dir_.Write("ro.csv", "1,X,-,x.mot,COM1,a,b,0,,\r\n");
    ::chmod(ro.c_str(), 0444);
    page.LoadHistory(ro);
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

// A row's result does not depend on where it stands: a byte-order mark at the
// start of a later row (an editor's, or a file appended to another) reads as
// at the top, before and after the rows above it are deleted.
TEST_F(Pages, ARowWithAByteOrderMarkReadsTheSameWhereverItStands)
{
    HistoryPage page(state_);
    page.SetDefaultPath(dir_ / "Romburn.csv");
    const std::string row = "1,QV-C,-,c.mot,COM3,2008/01/01 00:00,01/01/2008 00:00,0,,";
    const std::string path = dir_.Write("h.csv",
                                        "0,QV-A,-,a.mot,COM1,a,b,0,,\r\n0,QV-B,-,b.mot,COM2,a,b,0,,\r\n"
                                        "\xEF\xBB\xBF"
                                            + row + "\r\n");
    page.LoadHistory(path);
    QTreeWidget* list = page.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(2)->toolTip(0), "OK");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "QV-C");

    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(1)->setSelected(true);
    page.DeleteSelected();
    EXPECT_EQ(ReadAll(path), row + "\r\n");
    page.LoadHistory(path);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->toolTip(0), "OK");
}

// The history sheet shown by an attended instance while an unattended one
// appends its row: a delete removes the row the user chose and keeps the row
// appended since. When another instance has deleted rows meanwhile, the file
// is left as it is, the user is told, and the sheet shows the file again.
TEST_F(Pages, HistoryDeleteKeepsRowsAppendedSinceTheSheetWasShown)
{
    HistoryPage page(state_);
    const std::string path = dir_ / "Romburn.csv";
    page.SetDefaultPath(path);
    const std::string a = "1,QV-A,-,a.mot,COM1,a,b,0,,", b = "0,QV-B,-,b.mot,COM1,a,b,0,,",
                      c = "1,QV-C,-,c.mot,COM1,a,b,0,,", d = "1,QV-D,-,d.mot,COM1,a,b,0,,";
    dir_.Write("Romburn.csv", a + "\r\n" + b + "\r\n" + c + "\r\n");
    page.LoadHistory({});
    QTreeWidget* list = page.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);

    ASSERT_EQ(AppendHistoryLine("", path, d).outcome, HistoryWrite::Appended); // another instance's run
    list->topLevelItem(1)->setSelected(true);
    page.DeleteSelected();
    EXPECT_EQ(ReadAll(path), a + "\r\n" + c + "\r\n" + d + "\r\n");
    EXPECT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(2)->text(1), "QV-D") << "the row appended since is shown too";
    EXPECT_TRUE(host_.boxes.empty());

    dir_.Write("Romburn.csv", c + "\r\n" + d + "\r\n"); // another instance's sheet deleted a row
    list->topLevelItem(1)->setSelected(true);
    page.DeleteSelected();
    EXPECT_EQ(ReadAll(path), c + "\r\n" + d + "\r\n");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, GetOwnText(OwnText::HistoryChanged, kLangEnglish));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "QV-C");
}

// A FIFO where the history file should be: the page does not wait for a
// writer that never comes; it keeps what it showed and says why.
TEST_F(Pages, AHistoryFileThatIsNoRegularFileIsRefusedAndSaid)
{
    ::alarm(20); // a wait ends the test as a failure instead of hanging it
    std::vector<UnshownMessage> lines;
    ScopedMessageSink sink([&lines](const UnshownMessage& m) { lines.push_back(m); });
    HistoryPage page(state_);
    page.SetDefaultPath(dir_ / "Romburn.csv");
    page.LoadHistory(dir_.Write("h.csv", "1,QV-A,-,a.mot,COM1,a,b,0,,\r\n"));
    const std::string fifo = dir_ / "fifo.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    page.LoadHistory(fifo);
    EXPECT_EQ(page.List()->topLevelItemCount(), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "The history file could not be read: not a regular file.");
    EXPECT_EQ(lines[0].about, fifo);
    ::alarm(0);
}

} // namespace
} // namespace qv
