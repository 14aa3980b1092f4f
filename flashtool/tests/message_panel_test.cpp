// The message list panel under the offscreen platform, driven by mouse and keys.
#include <gtest/gtest.h>

#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "flashtool/ui/message_panel.h"
#include "flashtool/ui/small_dialogs.h"

namespace qv {
namespace {

// Fixture with two firmware files, so the list has five rows: message slots on rows 0, 2 and 4,
// file rows on 1 and 3. Slot n therefore stands on row 2n, and the tests rely on that when they
// pick a row and then look into state.MesDialogs.
class MessagePanelTest : public ::testing::Test {
protected:
    MessagePanelTest()
    {
        // The panel member is already built when this body runs, on a still empty state. What is
        // filled in here reaches the list only through SpeedButtonMClick below, so that call has
        // to stay last.
        state.Language = kLangEnglish;
        for (const char* name : {"BOOT.MOT", "MAIN.MOT"}) {
            TFirmFile f;
            f.FileName = name;
            state.FirmFiles.push_back(f);
        }
        // Only slot 0 gets a value. The line break is stored as CR LF, which the tests later tell
        // apart from the blank in the row and from the bare line feed in the message window.
        state.MesDialogs[0] = TMesDialog{0, "Before\r\nthe run"};
        panel.resize(320, 240);
        panel.show();
        panel.SpeedButtonMClick();
    }

    // A press on row r at x pixels into the row.
    void Press(int r, int x)
    {
        // visualItemRect answers in viewport coordinates, so the click must go to the viewport and
        // not to the list widget, whose frame and header would shift it.
        const QRect rect = panel.MessListView()->visualItemRect(panel.MessListView()->topLevelItem(r));
        QTest::mouseClick(panel.MessListView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() + x, rect.center().y()));
    }
    // The middle of the flag's region, read at each call so that it follows the panel's present
    // layout instead of a fixed pixel.
    int FlagX() const { return (panel.Edit().regions.flagLeft + panel.Edit().regions.flagRight) / 2; }
    int TextX() const { return panel.Edit().regions.textLeft + 40; }

    // Declared before the panel, which is built on it and sees later changes to it. Members are
    // destroyed in reverse order, so the panel goes first.
    MainState state;
    MessagePanel panel{state};
};

TEST_F(MessagePanelTest, RowsRegionsAndTexts)
{
    TScrollListView* list = panel.MessListView();
    // Two files with a message slot before, between and after them: 3 + 2 = 5 rows.
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Before the run") << "one line in the row";
    EXPECT_EQ(list->topLevelItem(1)->text(0), "BOOT.MOT");
    EXPECT_EQ(list->topLevelItem(3)->text(0), "MAIN.MOT");
    EXPECT_EQ(list->columnWidth(0), 285);
    EXPECT_EQ(list->headerItem()->text(0), "Check | Message");
    EXPECT_GE(panel.RowHeight(), 11);
    const MessageRegions& g = panel.Edit().regions;
    EXPECT_LT(g.flagLeft, g.flagRight);
    EXPECT_LT(g.flagRight, g.textLeft) << "the flag lies left of the text";
    // The fixture left slot 1 empty, so by now the panel has created it, with its flag ticked.
    // Later cases start from this 1 wherever they use a slot they did not fill.
    EXPECT_EQ(state.MesDialogs[1]->DialogFlag, 1);
    EXPECT_FALSE(panel.EditPanel()->isVisible());

    state.Language = kLangJapanese;
    // The header follows a language change without the rows being built again.
    panel.ApplyLanguage();
    EXPECT_EQ(list->headerItem()->text(0), "チェック | メッセージ編集");
}

TEST_F(MessagePanelTest, FlagClickTicksAndOpensTheEditorOverTheRow)
{
    int changes = 0;
    QObject::connect(&panel, &MessagePanel::messagesChanged, [&] { ++changes; });
    Press(1, TextX());
    // A file row has no slot behind it, so messagesChanged must stay silent even for a press where
    // a message row would open its editor.
    EXPECT_EQ(changes, 0) << "a file row changes no slot";
    Press(0, FlagX());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state.MesDialogs[0]->DialogFlag, 1);
    ASSERT_TRUE(panel.EditPanel()->isVisible());
    // The editor holds the text as stored, with its CR LF; only the row folds it to a blank.
    EXPECT_EQ(panel.MessEdit()->text(), "Before\r\nthe run");
    const QRect row = panel.MessListView()->visualItemRect(panel.MessListView()->topLevelItem(0));
    // The editor panel starts one pixel below the row's top and is two pixels higher than
    // RowHeight. With a row top of 40 and a RowHeight of 18 it would sit at 41 and be 20 high.
    EXPECT_EQ(panel.EditPanel()->geometry().top(), row.top() + 1);
    EXPECT_EQ(panel.EditPanel()->height(), panel.RowHeight() + 2);

    // Typing, then a press on a file row, stores the text; a second flag click unticks.
    panel.MessEdit()->selectAll();
    QTest::keyClicks(panel.MessEdit(), "Hello");
    // This press closes the editor, and closing is what stores the text: the slot changes from the
    // old text to "Hello" and the count goes from 1 to 2.
    Press(1, TextX());
    EXPECT_FALSE(panel.EditPanel()->isVisible());
    EXPECT_EQ(state.MesDialogs[0]->MessageText, "Hello");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(panel.MessListView()->topLevelItem(0)->text(0), "Hello");
    // The flag is 1 from the first click, so this one takes it to 0. Unticking opens no editor,
    // unlike ticking.
    Press(0, FlagX());
    EXPECT_EQ(state.MesDialogs[0]->DialogFlag, 0);
    EXPECT_FALSE(panel.EditPanel()->isVisible());
}

TEST_F(MessagePanelTest, ScrollAndSwitchingListsKeepTheText)
{
    Press(2, TextX());
    ASSERT_TRUE(panel.EditPanel()->isVisible());
    QTest::keyClicks(panel.MessEdit(), "after boot");
    // Qt emits actionTriggered for a slider step even when the range is empty and the value cannot
    // move, so the step counts as a scroll without a list longer than the panel.
    panel.MessListView()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_FALSE(panel.EditPanel()->isVisible());
    EXPECT_EQ(state.MesDialogs[1]->MessageText, "after boot");

    Press(4, TextX());
    QTest::keyClicks(panel.MessEdit(), "last");
    // Switching to the other list hides the panel while the editor is still open, so the pending
    // text has to be stored on the way.
    panel.SpeedButtonFClick();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(state.MesDialogs[2]->MessageText, "last");
    // A file added while the list is hidden: the rows come back from the slots.
    TFirmFile f;
    f.FileName = "FONT.MOT";
    state.FirmFiles.push_back(f);
    // The third file adds a file row and a message row at the end, 3 + 4 = 7. Slots 1 and 2 stay
    // on rows 2 and 4, which is why their texts are looked up there again.
    panel.BuildMessageList();
    panel.SpeedButtonMClick();
    ASSERT_EQ(panel.MessListView()->topLevelItemCount(), 7);
    EXPECT_EQ(panel.MessListView()->topLevelItem(4)->text(0), "last");
    EXPECT_EQ(panel.MessListView()->topLevelItem(2)->text(0), "after boot");
}

// A keyboard user's way through the list: keys go to the editor while it is
// open, else to the list, on the row the list stands on.
TEST_F(MessagePanelTest, KeysOpenTickStoreAndDropAsPressesDo)
{
    // One step is either a key or a piece of text. When typed is set it wins and key is ignored,
    // so those steps carry Key_unknown as a filler.
    struct Step {
        Qt::Key key;
        const char* typed = nullptr;
    };
    // A case starts on row and is judged by slot. Only slot 0 is filled before each case, so slots
    // 1 and 2 begin ticked. In the case with two Spaces the first takes slot 2 from 1 to 0 and
    // opens nothing, so the second also goes to the list, ticks it back to 1 and opens the editor
    // for "Done".
    const struct {
        const char* what;
        int row;
        std::vector<Step> steps;
        int slot;
        const char* text;
        int flag;
        bool editing;
    } cases[] = {
        {"F2 opens, Enter stores",
         2,
         {{Qt::Key_F2}, {Qt::Key_unknown, "Insert paper"}, {Qt::Key_Return}},
         1,
         "Insert paper",
         1,
         false},
        {"Enter opens, keypad Enter stores",
         0,
         {{Qt::Key_Return}, {Qt::Key_unknown, " now"}, {Qt::Key_Enter}},
         0,
         "Before now",
         0,
         false},
        {"Escape drops the typing",
         0,
         {{Qt::Key_F2}, {Qt::Key_unknown, " now"}, {Qt::Key_Escape}},
         0,
         "Before",
         0,
         false},
        {"Space ticks and asks for the text", 0, {{Qt::Key_Space}}, 0, "Before", 1, true},
        {"Space ticks, the text typed is stored",
         4,
         {{Qt::Key_Space}, {Qt::Key_Space}, {Qt::Key_unknown, "Done"}, {Qt::Key_Return}},
         2,
         "Done",
         1,
         false},
        {"Space unticks and asks nothing", 2, {{Qt::Key_Space}}, 1, "", 0, false},
        {"a file row takes no key", 1, {{Qt::Key_F2}, {Qt::Key_Space}, {Qt::Key_Return}}, 0, "Before", 0, false},
    };
    TScrollListView* list = panel.MessListView();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from fresh slots. The case that ends with the editor open also depends
        // on this set-up closing it, or the next case's first Space would be typed into the old
        // editor instead of ticking a row.
        state.MesDialogs = {};
        state.MesDialogs[0] = TMesDialog{0, "Before"};
        panel.BuildMessageList();
        list->setCurrentItem(list->topLevelItem(c.row));
        for (const Step& step : c.steps) {
            // Asked again before each step, because the step before may have opened or closed the
            // editor. The typed " now" lands after "Before", so the editor opens with the caret at
            // the end and nothing selected.
            QWidget* to = panel.EditPanel()->isVisible() ? static_cast<QWidget*>(panel.MessEdit()) : list;
            if (step.typed)
                QTest::keyClicks(to, step.typed);
            else
                QTest::keyClick(to, step.key);
        }
        // The slot is an optional; the assertion ends the test here rather than letting the next
        // line read an empty one.
        ASSERT_TRUE(state.MesDialogs[static_cast<std::size_t>(c.slot)].has_value());
        const TMesDialog& slot = *state.MesDialogs[static_cast<std::size_t>(c.slot)];
        EXPECT_EQ(slot.MessageText, c.text);
        EXPECT_EQ(slot.DialogFlag, c.flag);
        EXPECT_EQ(panel.EditPanel()->isVisible(), c.editing);
        EXPECT_EQ(list->topLevelItem(2 * c.slot)->text(0).toStdString(), c.text) << "the row shows its slot";
    }
}

TEST_F(MessagePanelTest, EllipsisEditsInTheMessageWindowWhateverClosesIt)
{
    MessEditForm form(state);
    std::string shown;
    // The callback takes the place of running the dialog. It sees the text the form was filled
    // with, changes it and returns false as for a dialog that was not accepted; the panel must
    // take the text over all the same.
    panel.SetMessEditForm(&form, [&](QDialog&) {
        shown = form.Text();
        form.Memo()->setPlainText(QStringLiteral("Line one\nLine two"));
        return false; // closed with the close box
    });
    Press(0, TextX());
    panel.findChild<QToolButton*>("SpeedButton")->click();
    // The window works with bare line feeds, the slot with CR LF, so the text is converted on the
    // way in and back again on the way out.
    EXPECT_EQ(shown, "Before\nthe run");
    EXPECT_EQ(panel.MessEdit()->text(), "Line one\r\nLine two");
    EXPECT_EQ(state.MesDialogs[0]->MessageText, "Before\r\nthe run") << "not before the editor closes";
    // Calls the scroll handler directly. It closes the row's editor, and only then does the
    // window's text reach the slot.
    panel.MessListViewVScroll();
    EXPECT_EQ(state.MesDialogs[0]->MessageText, "Line one\r\nLine two");
}

// The message window from the keyboard: Tab and Shift+Tab move between the
// text and the buttons, Enter breaks the line, Ctrl+Enter or OK stores, and
// Escape closes it keeping the text, as its close box does.
TEST_F(MessagePanelTest, MessageWindowKeysMoveTheFocusAndKeepTheText)
{
    // As with the steps above, typed text wins over the key; modifiers apply only to a key.
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        const char* typed = nullptr;
    };
    // focus needs exactly one entry for each key, since the recorded list is compared as a whole;
    // a window that closes too early or too late gives a different list.
    const struct {
        const char* what;
        std::vector<Key> keys;
        std::vector<std::string> focus; // the window's focus after each key; "" once it closed
        const char* stored;
    } cases[] = {
        {"Tab moves on, Shift+Tab comes back, Ctrl+Enter stores",
         {{Qt::Key_unknown, {}, "Paper"},
          {Qt::Key_Tab},
          {Qt::Key_Backtab, Qt::ShiftModifier},
          {Qt::Key_unknown, {}, " low"},
          {Qt::Key_Return, Qt::ControlModifier}},
         {"Memo", "ViewButton", "Memo", "Memo", ""},
         "Paper low"},
        {"Enter breaks the line, keypad Ctrl+Enter stores",
         {{Qt::Key_unknown, {}, "Paper"},
          {Qt::Key_Return},
          {Qt::Key_unknown, {}, "low"},
          {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier}},
         {"Memo", "Memo", "Memo", ""},
         "Paper\r\nlow"},
        {"Tab to OK, Space presses it",
         {{Qt::Key_unknown, {}, "Paper"}, {Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Space}},
         {"Memo", "ViewButton", "OKButtom", ""},
         "Paper"},
        {"Escape closes and keeps the text", {{Qt::Key_unknown, {}, "Paper"}, {Qt::Key_Escape}}, {"Memo", ""}, "Paper"},
    };
    // One form serves all cases. The third case leaves the focus on the OK button, yet the fourth
    // expects its first text in the memo, so each opening must put the focus back there.
    MessEditForm form(state);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state.MesDialogs = {};
        state.MesDialogs[0] = TMesDialog{0, ""};
        panel.BuildMessageList();
        std::vector<std::string> focus;
        panel.SetMessEditForm(&form, [&](QDialog& d) {
            // Shown and not executed, so that control stays in this callback and it can send the
            // keys one at a time.
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            for (const Key& k : c.keys) {
                // Looked up for every key, because Tab moves the focus. Without a focus widget the
                // loop ends early and the shorter list fails the comparison below.
                QWidget* to = d.focusWidget();
                if (!to)
                    break;
                if (k.typed)
                    QTest::keyClicks(to, k.typed);
                else
                    QTest::keyClick(to, k.key, k.modifiers);
                // Visibility is tested first: a closed dialog can still remember a focus widget,
                // which would hide that it closed.
                focus.push_back(d.isVisible() && d.focusWidget() ? d.focusWidget()->objectName().toStdString() : "");
            }
            // Escape makes this false and OK or Ctrl+Enter makes it true; the expected text is
            // kept in either case.
            return d.result() == QDialog::Accepted;
        });
        Press(0, TextX());
        panel.findChild<QToolButton*>("SpeedButton")->click();
        EXPECT_EQ(focus, c.focus);
        EXPECT_FALSE(form.isVisible());
        QTest::keyClick(panel.MessEdit(), Qt::Key_Return); // the row's editor stores what came back
        ASSERT_TRUE(state.MesDialogs[0].has_value());
        EXPECT_EQ(state.MesDialogs[0]->MessageText, c.stored);
    }
}

TEST_F(MessagePanelTest, CompatibilityModeShowsTheFlagAsACheckBox)
{
    // Switched on after the list was built, so the existing rows have to take on their check boxes
    // here.
    panel.SetCompatibilityMode(true);
    QTreeWidgetItem* first = panel.MessListView()->topLevelItem(0);
    EXPECT_EQ(first->checkState(0), Qt::Unchecked);
    // The raw role is read because checkState() would answer Unchecked for a row without any check
    // box too.
    EXPECT_FALSE(panel.MessListView()->topLevelItem(1)->data(0, Qt::CheckStateRole).isValid()) << "a file row";
    Press(0, FlagX()); // press and release: the view itself must not flip it back
    EXPECT_EQ(state.MesDialogs[0]->DialogFlag, 1);
    EXPECT_EQ(panel.MessListView()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(panel.EditPanel()->isVisible());
    Press(0, FlagX());
    EXPECT_EQ(state.MesDialogs[0]->DialogFlag, 0);
    EXPECT_EQ(panel.MessListView()->topLevelItem(0)->checkState(0), Qt::Unchecked);
}

} // namespace
} // namespace qv
