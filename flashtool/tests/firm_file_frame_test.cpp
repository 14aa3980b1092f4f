// The file sheet under the offscreen platform: rows and columns from the
// list, the buttons' rules, the open dialog, drops, paste and delete.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include "flashtool/core/file_info.h"
#include "flashtool/ui/file_info_form.h"
#include "flashtool/ui/firm_file_frame.h"
#include "flashtool/ui/main_window.h"
#include "flashtool/ui/message_panel.h"
#include "platform/fake_host.h"
#include "platform/temp_dir.h"
#include "sim/bootloader/test_firmware.h"

namespace qv {
namespace {

using testing_support::TempDir;

// Each test gets a fresh fake host, state and temporary directory. The tests build their own
// MainWindow on state_; as a local it is destroyed before these members, which it depends on.
class FirmFileFrameTest : public ::testing::Test {
protected:
    // scope_ takes host_, so host_ must be declared before it: members are built in the order of
    // declaration and destroyed in reverse.
    FirmFileFrameTest() : scope_(host_) {}

    // Writes a small firmware file of the given kind into the temporary directory and returns its
    // path. Boot programs get a version with a leading B. The write is checked with EXPECT because
    // a gtest ASSERT cannot be used in a function that returns a value.
    std::string File(const std::string& name, char kind, std::uint32_t size = 0x100)
    {
        sim::TestFirmware fw;
        fw.kind = kind;
        fw.version = kind == 'B' ? "B2.00" : "2.00";
        fw.size = size;
        const std::string p = dir_ / name;
        EXPECT_TRUE(sim::WriteTestFirmware(p, fw));
        return p;
    }
    // Reads one column from top to bottom, so a single comparison checks both the number of rows
    // and their order.
    static std::vector<std::string> Column(const QTreeWidget* list, int column)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out.push_back(list->topLevelItem(i)->text(column).toStdString());
        return out;
    }
    // Returns a new object that the caller owns. The drop tests keep it in a unique_ptr; the paste
    // test hands it to the clipboard, which takes it over.
    static QMimeData* Urls(const std::vector<std::string>& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const auto& p : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
        data->setUrls(urls);
        return data;
    }

    FakeHost host_;
    ScopedHost scope_;
    MainState state_;
    TempDir dir_;
};

TEST_F(FirmFileFrameTest, AddedFilesShowTheirColumnsAndEnableTheButtons)
{
    MainWindow w(state_);
    TFirmFileFrame* f = w.FirmFileFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(w.Frame(kSheetFile), f);
    // The message list's switch and panel, as the window placed them.
    QToolButton* toFiles = w.Switch()->SpeedButtonF();
    QToolButton* toMessages = w.Switch()->SpeedButtonM();
    MessagePanel* messages = w.Messages();
    ASSERT_TRUE(f->isAncestorOf(messages));
    // With an empty list there is nothing to send, delete or report on, so only Add can be used.
    EXPECT_FALSE(f->NextButton()->isEnabled());
    EXPECT_FALSE(f->DeleteButton()->isEnabled());
    EXPECT_FALSE(toMessages->isEnabled());
    EXPECT_TRUE(f->AddButton()->isEnabled());
    EXPECT_TRUE(messages->isHidden());

    // The answer must be in place before the click, because the chooser is asked for while the
    // click is handled. The two files form one answer, so one dialog is expected.
    host_.chooserAnswers = {{File("main.mot", 'M', 0x3000), File("boot.mot", 'B')}};
    f->AddButton()->click();
    ASSERT_EQ(host_.choosers.size(), 1u);
    EXPECT_EQ(host_.choosers[0].kind, ChooserKind::OpenMany);
    EXPECT_EQ(host_.choosers[0].filter, "Firmware Files (*.mot *.def *.zip *.exe *.mox)");
    EXPECT_EQ(host_.choosers[0].defaultExtension, "mot");

    const QTreeWidget* list = f->ListView();
    // The files were chosen as main and then boot, but the boot program is listed first. Row and
    // FirmFiles index match, so row 1 is compared with FirmFiles[1] below.
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"boot.mot", "main.mot"}));
    const std::string mainSize = list->topLevelItem(1)->text(1).toStdString();
    EXPECT_NE(mainSize.find(','), std::string::npos) << mainSize; // groups of three
    EXPECT_EQ(mainSize, [&] {
        std::string digits = std::to_string(state_.FirmFiles[1].FileSize);
        // Commas go in from the right, so an insertion does not shift the places still to come:
        // 1234567 becomes 1234,567 and then 1,234,567.
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
            digits.insert(static_cast<std::size_t>(at), ",");
        return digits;
    }());
    EXPECT_EQ(list->topLevelItem(1)->text(2).toStdString(), state_.FirmFiles[1].FileDateMDY);
    EXPECT_TRUE(f->NextButton()->isEnabled());
    EXPECT_TRUE(f->DeleteButton()->isEnabled());
    EXPECT_TRUE(toMessages->isEnabled());
    EXPECT_TRUE(f->AddButton()->isEnabled());
    EXPECT_EQ(messages->MessListView()->topLevelItemCount(), 5); // rebuilt as each file came

    // The date follows the language.
    w.JapaneseItemClick();
    EXPECT_EQ(list->topLevelItem(1)->text(2).toStdString(), state_.FirmFiles[1].FileDateYMD);
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("サイズ"));
    EXPECT_EQ(f->NextButton()->text(), QStringLiteral("次へ(&)"));

    // The message list takes the list's place; Add and Delete rest meanwhile.
    toMessages->click();
    EXPECT_TRUE(list->isHidden());
    EXPECT_FALSE(messages->isHidden());
    EXPECT_FALSE(f->AddButton()->isEnabled());
    EXPECT_FALSE(f->DeleteButton()->isEnabled());
    EXPECT_FALSE(f->FileListShown());
    // A setup file opened meanwhile lists its file, and Add still rests.
    host_.chooserAnswers = {{dir_.Write("bench.ini", "[File]\r\nSheet=1\r\nFile0=" + File("other.mot", 'M') + "\r\n")}};
    // The setup file replaces the two earlier files instead of adding to them. Refilling the list
    // must neither bring it back into view nor enable Add while the messages are shown.
    w.FileOpenScriptItemClick();
    EXPECT_EQ(Column(list, 0), std::vector<std::string>{"other.mot"});
    EXPECT_TRUE(list->isHidden());
    EXPECT_FALSE(f->AddButton()->isEnabled());
    toFiles->click();
    EXPECT_TRUE(messages->isHidden());
    EXPECT_TRUE(f->AddButton()->isEnabled());
    EXPECT_TRUE(f->DeleteButton()->isEnabled());
}

TEST_F(FirmFileFrameTest, DeleteTakesTheSelectedRowsAndTheLastDisablesTheButtons)
{
    MainWindow w(state_);
    TFirmFileFrame* f = w.FirmFileFrame();
    // Hands the paths straight to the file list, without a drag, so that the test deals only with
    // deletion.
    w.FileList().DropFiles({File("a.mot", 'F'), File("b.mot", 'F'), File("c.mot", 'F')});
    QTreeWidget* list = f->ListView();
    // Rows 0 and 2 are selected with a gap between them. Removing the first moves the others up,
    // so the deletion must not use an old row number: c.mot would then be at row 1, and b.mot has
    // to be the one that stays.
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    f->DeleteButton()->click();
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"b.mot"}));

    list->topLevelItem(0)->setSelected(true);
    // The Delete key goes to the list itself and must have the same effect as the button,
    // including disabling the buttons once the last row is gone.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list, &del);
    EXPECT_TRUE(state_.FirmFiles.empty());
    EXPECT_FALSE(f->NextButton()->isEnabled());
    EXPECT_FALSE(f->DeleteButton()->isEnabled());
}

TEST_F(FirmFileFrameTest, DroppedFilesArriveInDropOrder)
{
    MainWindow w(state_);
    QTreeWidget* list = w.FirmFileFrame()->ListView();
    const std::vector<std::string> files{File("c.mot", 'F'), File("a.mot", 'F'), File("b.mot", 'F')};
    // The drag events do not own their data, so it is kept here until both have been handled.
    std::unique_ptr<QMimeData> data(Urls(files));
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    // All three are of kind F, and the order of the drop is kept although it is not alphabetical.
    // Boot and main programs, in contrast, are put in order in the first test.
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"c.mot", "a.mot", "b.mot"}));

    // While a write runs the list takes nothing.
    state_.Busy = 1;
    std::unique_ptr<QMimeData> more(Urls({File("d.mot", 'F')}));
    QDropEvent busyDrop(at, Qt::CopyAction, more.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &busyDrop);
    EXPECT_EQ(state_.FirmFiles.size(), 3u);
}

TEST_F(FirmFileFrameTest, RowsMoveByDragButNeverOntoThemselves)
{
    MainWindow w(state_);
    FirmFileListView* list = w.FirmFileFrame()->ListView();
    w.FileList().DropFiles({File("a.mot", 'F'), File("b.mot", 'F'), File("c.mot", 'F')});
    w.ApplyUserLevel();
    // The drops below aim at the middle of a row, so the window has to be shown with the file
    // sheet in front and its events processed before the rows have usable positions.
    w.show();
    w.ShowTabSheetItemClick(2);
    QApplication::processEvents();
    // The position is looked up at each call, because the rows can change after each move.
    auto at = [&](int row) { return list->visualItemRect(list->topLevelItem(row)).center(); };
    // Each drag enters the list first, as a real one does.
    auto enter = [&](const QMimeData* data) {
        QDragEnterEvent event(at(0), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
        return event.isAccepted();
    };
    // Tells whether the list would accept the row at the place it is held over, without dropping
    // it. RowDragData returns an object that the caller has to delete.
    auto dragOver = [&](int from, int to) {
        std::unique_ptr<QMimeData> data(list->RowDragData(from));
        enter(data.get());
        QDragMoveEvent move(at(to), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        return move.isAccepted();
    };
    // Drops without asking first whether the move was accepted, so the list has to handle a drop
    // onto the same row by itself.
    auto drop = [&](int from, int to) {
        std::unique_ptr<QMimeData> data(list->RowDragData(from));
        enter(data.get());
        QDropEvent event(at(to), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    };
    EXPECT_FALSE(dragOver(1, 1));
    EXPECT_TRUE(dragOver(1, 2));
    drop(2, 0); // the third row onto the first: it goes first
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"c.mot", "a.mot", "b.mot"}));
    drop(0, 2); // the first onto the third: it goes after it
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"a.mot", "b.mot", "c.mot"}));
    // A row dropped onto itself leaves the order unchanged.
    drop(1, 1);
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"a.mot", "b.mot", "c.mot"}));

    // A row of another list is not one of ours.
    FirmFileListView other;
    std::unique_ptr<QMimeData> foreign(other.RowDragData(0));
    EXPECT_FALSE(enter(foreign.get()));
    QDropEvent event(at(2), Qt::MoveAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &event);
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"a.mot", "b.mot", "c.mot"}));
    w.hide();
}

TEST_F(FirmFileFrameTest, PasteAddsTheClipboardsFilesOnTheFileSheet)
{
    MainWindow w(state_);
    w.ApplyUserLevel();
    // setMimeData takes ownership, so this result of Urls is not wrapped in a unique_ptr.
    QApplication::clipboard()->setMimeData(Urls({File("main.mot", 'M'), File("boot.mot", 'B')}));
    w.ShowTabSheetItemClick(3); // elsewhere Ctrl+V does nothing
    w.Item("EditPasteItem")->trigger();
    EXPECT_TRUE(state_.FirmFiles.empty());
    w.ShowTabSheetItemClick(2);
    w.Item("EditPasteItem")->trigger();
    // Pasted files go through the same ordering as chosen ones: boot.mot comes first although it
    // was second on the clipboard.
    EXPECT_EQ(Column(w.FirmFileFrame()->ListView(), 0), (std::vector<std::string>{"boot.mot", "main.mot"}));
    // The clipboard belongs to the application and outlives this test, so it is emptied for the
    // tests that follow.
    QApplication::clipboard()->clear();
}

TEST_F(FirmFileFrameTest, PropertyGoesToTheEntryOfTheRow)
{
    MainWindow w(state_);
    TFirmFileFrame* f = w.FirmFileFrame();
    std::vector<std::string> shown;
    // Takes the place of the property box and notes which entry it was asked to show.
    f->showFileProperty = [&](const TFirmFile& e) { shown.push_back(e.FileName); };
    w.FileList().DropFiles({File("main.mot", 'M'), File("boot.mot", 'B')});
    // Row 1 is main.mot, which was dropped first but is listed after the boot program. The
    // expected name therefore shows that the entry is found by its place in the list.
    f->ListView()->topLevelItem(1)->setSelected(true);
    f->PopupMenu()->findChild<QAction*>(QStringLiteral("PropertyItem"))->trigger();
    EXPECT_EQ(shown, (std::vector<std::string>{"main.mot"}));
}

TEST_F(FirmFileFrameTest, PropertyBoxOfTheWindowShowsTheRowsEntry)
{
    MainWindow w(state_);
    QDialog* opened = nullptr;
    // Running a modal dialog would wait for a user. The hook notes the dialog and returns at once,
    // with false as if it had been cancelled.
    w.execDialog = [&](QDialog& d) {
        opened = &d;
        return false;
    };
    w.FileList().DropFiles({File("main.mot", 'M'), File("boot.mot", 'B')});
    TFirmFileFrame* f = w.FirmFileFrame();
    // Qt signals are public, so the double click can be raised directly, without mouse events or a
    // visible window.
    emit f->ListView()->itemDoubleClicked(f->ListView()->topLevelItem(0), 0);
    // The window uses its own property box, which it keeps, so the pointer is still valid after
    // the hook has returned and the filled texts can be read.
    ASSERT_EQ(opened, w.FileInfo());
    EXPECT_EQ(w.FileInfo()->Texts(), FileInfoTexts(state_.FirmFiles[0], state_.Language)); // the boot program's
}

// The switch as the accessibility bus works it: its "toggle" changes the
// list as a click does, both ways.
TEST_F(FirmFileFrameTest, AccessibleToggleOfTheSwitchChangesTheListAsAClick)
{
    MainWindow w(state_);
    TFirmFileFrame* f = w.FirmFileFrame();
    host_.chooserAnswers = {{File("main.mot", 'M')}};
    f->AddButton()->click();
    // An ASSERT that fails in here leaves only the lambda and not the test; the checks after each
    // call then show that nothing was switched.
    auto toggle = [](QToolButton* button) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(face, nullptr);
        ASSERT_NE(face->actionInterface(), nullptr);
        const QString action = QAccessibleActionInterface::toggleAction();
        // The button must offer the toggle action by name before it is used, since that is how a
        // client of the accessibility interface finds it.
        ASSERT_TRUE(face->actionInterface()->actionNames().contains(action));
        face->actionInterface()->doAction(action);
    };
    toggle(w.Switch()->SpeedButtonM());
    EXPECT_TRUE(w.Switch()->SpeedButtonM()->isChecked());
    EXPECT_TRUE(f->ListView()->isHidden());
    EXPECT_FALSE(w.Messages()->isHidden());
    EXPECT_FALSE(f->AddButton()->isEnabled());
    EXPECT_FALSE(f->DeleteButton()->isEnabled());
    // main.mot alone gives three rows; in the first test, where boot.mot came with it, there were
    // five.
    EXPECT_EQ(w.Messages()->MessListView()->topLevelItemCount(), 3);
    // The way back goes through the other button and not by toggling the first one off, just as
    // with clicks.
    toggle(w.Switch()->SpeedButtonF());
    EXPECT_TRUE(w.Switch()->SpeedButtonF()->isChecked());
    EXPECT_FALSE(f->ListView()->isHidden());
    EXPECT_TRUE(w.Messages()->isHidden());
    EXPECT_TRUE(f->AddButton()->isEnabled());
    EXPECT_TRUE(f->DeleteButton()->isEnabled());
}

} // namespace
} // namespace qv
