// The main window's menus, sheets, dialogs and texts under the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <set>

#include "engine/writer/firm_writer.h"
#include "flashtool/core/comm_setup_page.h"
#include "flashtool/core/interface_texts.h"
#include "flashtool/core/start_up.h"
#include "flashtool/tests/shell_words.h"
#include "flashtool/ui/apply_language.h"
#include "flashtool/ui/comm_setup_frame.h"
#include "flashtool/ui/history_page.h"
#include "flashtool/ui/main_window.h"
#include "flashtool/ui/options_dialog.h"
#include "flashtool/ui/small_dialogs.h"
#include "flashtool/ui/write_page.h"
#include "platform/fake_host.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

using testing_support::TempDir;

// A list entry that only names its file.
TFirmFile EntryOf(const std::string& path)
{
    TFirmFile e;
    e.FilePath = path;
    // The name is what follows the last slash, so "/fw/main.mot" gives "main.mot". Without a slash
    // find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole path as the name.
    e.FileName = path.substr(path.find_last_of('/') + 1);
    return e;
}

// The list order is kept, so comparing two results also checks that the files stayed in sequence.
std::vector<std::string> PathsOf(const MainState& s)
{
    std::vector<std::string> paths;
    for (const TFirmFile& f : s.FirmFiles)
        paths.push_back(f.FilePath);
    return paths;
}

// The order of the members matters. scope_ is built from host_ and must be declared after it, and
// since members are destroyed in reverse the scope also ends while the host still exists.
class MainWindowMenus : public ::testing::Test {
protected:
    MainWindowMenus() : scope_(host_) {}
    FakeHost host_;
    ScopedHost scope_;
    MainState state_;
    TempDir dir_;
};

// One flag per sheet in index order. The expected lists in the tests read: port, file, execute,
// debug, history.
std::vector<bool> VisibleTabs(const MainWindow& w)
{
    std::vector<bool> v;
    for (int i = 0; i < kSheetCount; ++i)
        v.push_back(w.Pages()->isTabVisible(i));
    return v;
}

// What a text row set, read back from the live control.
QString ReadBack(MainWindow& w, const InterfaceText& row)
{
    // The window is handled apart because findChild searches below an object and would not find
    // the window itself.
    QObject* frame = std::string(row.frame) == "MainForm" ? static_cast<QObject*>(&w)
                                                          : w.findChild<QObject*>(QString::fromUtf8(row.frame));
    if (!frame)
        return QStringLiteral("<no frame>");
    // A row that names the same object as frame and control means the frame's own text, such as a
    // dialog title, and the frame is not its own child either.
    QObject* o = std::string(row.frame) == row.control ? frame : FindNamed(frame, QString::fromUtf8(row.control));
    if (!o)
        return QStringLiteral("<no control>");
    // Column rows come first, since their text belongs to a list item or a header cell and not to
    // the control as a whole.
    if (auto* list = qobject_cast<QListWidget*>(o); list && row.property == TextProperty::Column)
        return list->item(row.column)->text();
    // A column row that is not a list is taken to be a tree. The cast is unchecked, so the table
    // may name no other kind of control with this property.
    if (row.property == TextProperty::Column)
        return static_cast<QTreeWidget*>(o)->headerItem()->text(row.column);
    // Hints must be settled before the tests by class below: a button has both a caption and a
    // tool tip and would otherwise return its caption. QAction is no QWidget, hence the two casts.
    if (row.property == TextProperty::Hint)
        return qobject_cast<QAction*>(o) ? static_cast<QAction*>(o)->toolTip() : static_cast<QWidget*>(o)->toolTip();
    if (auto* m = qobject_cast<QMenu*>(o))
        return m->title();
    if (auto* a = qobject_cast<QAction*>(o))
        return a->text();
    if (auto* d = qobject_cast<QDialog*>(o))
        return d->windowTitle();
    // QAbstractButton covers push buttons, radio buttons and check boxes in one step.
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(o))
        return g->title();
    // What remains is a sheet, whose caption is kept by its tab widget. QTabWidget puts its pages
    // into an inner stack, so the direct parent is not the tab widget and the search has to climb.
    for (QObject* p = o->parent(); p; p = p->parent())
        if (auto* tabs = qobject_cast<QTabWidget*>(p))
            return tabs->tabText(tabs->indexOf(static_cast<QWidget*>(o)));
    // The bracketed words cannot equal a real text, so a row that cannot be read fails the
    // comparison and names the reason.
    return QStringLiteral("<unreadable>");
}

// Goes through the whole text table after each switch and compares the live control with the
// table's text. A new row in the table is therefore checked here without further work.
TEST_F(MainWindowMenus, LanguageItemsSwitchEveryTextBothWays)
{
    TFirmWriter engine;
    CommSetupPage page(state_, engine);
    MainWindow w(state_);
    w.PlacePortPage(page);
    // Japanese comes twice so that the way back from English is tested as well as the first
    // switch.
    for (const char* item : {"JapaneseItem", "EnglishItem", "JapaneseItem"}) {
        w.Item(item)->trigger();
        const std::int32_t language = std::string(item) == "JapaneseItem" ? kLangJapanese : kLangEnglish;
        ASSERT_EQ(state_.Language, language);
        EXPECT_TRUE(w.Item(item)->isChecked());
        // ApplyLanguage returns the rows for which it found no control. An empty list means that
        // the table and the window agree.
        EXPECT_EQ(w.ApplyLanguage(), std::vector<std::string>{}) << "rows without a live control";
        for (const InterfaceText& row : InterfaceTextTable())
            EXPECT_EQ(ReadBack(w, row).toStdString(), InterfaceTextFor(row, language, true))
                << row.frame << "/" << row.control;
    }
    // A few texts as the program must show them.
    EXPECT_EQ(w.Menu("FileItem")->title(), "ファイル(&F)");
    EXPECT_EQ(w.Item("EnglishItem")->text(), "English(&E)");
    EXPECT_EQ(w.Pages()->tabText(kSheetExecute), "書き込み実行");
    EXPECT_EQ(w.Writer()->findChild<QLabel*>("StartLabel")->text(), "準備中");
    EXPECT_EQ(w.History()->List()->headerItem()->text(5), "書き換え日時");
    // The space at the end belongs to the expected title, and the comparison is exact.
    EXPECT_EQ(w.windowTitle(), "Romburn for Windows Ver4.00 beta2 ");
    w.Item("EnglishItem")->trigger();
    EXPECT_EQ(w.Menu("FileItem")->title(), "&File");
    EXPECT_EQ(w.Item("FileSetupItem")->text(), "S&etup starting and rewriting...");
    EXPECT_EQ(w.Writer()->findChild<QLabel*>("AllLabel")->text(), " All");
    // Qt reads a single ampersand as a shortcut mark, so the doubled one is what puts a real "&"
    // on the button.
    EXPECT_EQ(w.Options()->findChild<QRadioButton*>("RadioButton43")->text(), "  && only one time");
    EXPECT_EQ(w.Writer()->BeforeButton()->statusTip(), "Move to file setup sheet.");
    w.Item("FileSetItem")->trigger(); // the file sheet goes: Prev now leads to the port sheet
    EXPECT_EQ(w.Writer()->BeforeButton()->toolTip(), "Move to communication setup sheet.");
    // With the file sheet off, Next on the port sheet skips it as well, so its hint changes
    // together with that of Prev.
    EXPECT_EQ(w.CommFrame()->NextButton()->toolTip(), "Move to execute sheet.");
    w.CloseWindow();
}

TEST_F(MainWindowMenus, UserLevelAndFileSheetDecideSheetsItemsAndPrev)
{
    // The first three fields are put into a fresh MainState, and the rest is what the window must
    // make of them.
    struct Case {
        int level;
        bool fileSheet;
        int debug;
        std::vector<bool> tabs;
        int current;
        bool prev, runOnly, sheetItems; // the History and port sheet items in effect
    };
    // Level 1 leaves the execute sheet, plus the debug sheet if debug is on, whatever the file
    // sheet setting says. Level 2 gives the same sheets as level 0.
    const Case cases[] = {
        {0, true, 0, {true, true, true, false, false}, kSheetComm, true, false, true},
        {0, false, 0, {true, false, true, false, false}, kSheetComm, true, false, true},
        {1, true, 0, {false, false, true, false, false}, kSheetExecute, false, true, false},
        {1, false, 1, {false, false, true, true, false}, kSheetExecute, false, true, false},
        {2, true, 1, {true, true, true, true, false}, kSheetComm, true, false, true},
    };
    for (const Case& c : cases) {
        MainState state;
        state.UserLevel = c.level;
        state.FileSetItem = c.fileSheet;
        state.DebugPages = c.debug;
        MainWindow w(state);
        // The ticks, the debug sheet and the user level are applied by three separate calls, and
        // the expected tabs are their combined result.
        w.SyncMenusFromState();
        w.ApplyDebugPages();
        w.ApplyUserLevel();
        SCOPED_TRACE(testing::Message() << "level " << c.level << " file sheet " << c.fileSheet);
        EXPECT_EQ(VisibleTabs(w), c.tabs);
        EXPECT_EQ(w.Pages()->currentIndex(), c.current);
        EXPECT_EQ(w.Writer()->BeforeButton()->isEnabled(), c.prev);
        EXPECT_EQ(w.Item("RunOnlyItem")->isChecked(), c.runOnly);
        EXPECT_EQ(w.Item("HistoryItem")->isEnabled(), c.sheetItems);
        // A submenu is switched through its menuAction, which is the entry seen in the parent
        // menu.
        EXPECT_EQ(w.Menu("CommSetItem")->menuAction()->isEnabled(), c.sheetItems);
        // The window is not shown in this test, so isVisible would be false for its children.
        // isHidden tells whether the control itself was hidden.
        EXPECT_EQ(!w.findChild<QWidget*>("IDPanel")->isHidden(), c.debug != 0);
        EXPECT_EQ(!w.findChild<QWidget*>("CBWriteFile")->isHidden(), c.debug != 0);
        // The left panel of the shown sheet carries the summary.
        EXPECT_EQ(w.ScriptFrame()->parentWidget(), w.LeftPanel(c.current));
    }
}

TEST_F(MainWindowMenus, RunOnlyItemGivesEverySheetBackAndHistoryComesFromItsItem)
{
    state_.UserLevel = 1;
    MainWindow w(state_);
    w.ApplyUserLevel();
    // The item toggles. It starts in effect because the level is 1, so this first trigger returns
    // to level 0 and brings the port sheet to the front.
    w.Item("RunOnlyItem")->trigger();
    EXPECT_EQ(state_.UserLevel, 0);
    EXPECT_EQ(VisibleTabs(w), (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(w.Pages()->currentIndex(), kSheetComm);
    EXPECT_TRUE(w.Writer()->BeforeButton()->isEnabled());
    EXPECT_TRUE(w.Item("FileSetItem")->isEnabled());
    EXPECT_TRUE(w.Menu("CommSetItem")->menuAction()->isEnabled());

    w.Item("HistoryItem")->trigger();
    EXPECT_TRUE(w.Pages()->isTabVisible(kSheetHistory));
    EXPECT_EQ(w.Pages()->currentIndex(), kSheetHistory);
    // isVisibleTo answers as if the window were on the screen, which it is not here.
    EXPECT_FALSE(w.ScriptFrame()->isVisibleTo(&w)); // no summary beside the history
    w.Item("HistoryItem")->trigger();
    EXPECT_FALSE(w.Pages()->isTabVisible(kSheetHistory));
    // Hiding the sheet in front needs a new one, and this must be the execute sheet rather than
    // the debug sheet between them, which is hidden.
    EXPECT_EQ(w.Pages()->currentIndex(), kSheetExecute);

    // Back to level 1: the file sheet item must be disabled again and Prev with it, as there is no
    // sheet left to go back to.
    w.Item("RunOnlyItem")->trigger();
    EXPECT_EQ(state_.UserLevel, 1);
    EXPECT_FALSE(w.Item("FileSetItem")->isEnabled());
    EXPECT_FALSE(w.Writer()->BeforeButton()->isEnabled());
}

TEST_F(MainWindowMenus, NavigationSkipsTheFileSheetWhenItIsOff)
{
    MainWindow w(state_);
    w.ApplyUserLevel();
    // Goes forward through the three sheets and back again, with the file sheet still on as the
    // reference for the second half.
    w.CommSetupFrameNextButtonClick();
    EXPECT_EQ(w.Pages()->currentIndex(), kSheetFile);
    w.FirmFileFrameNextButtonClick();
    EXPECT_EQ(w.Pages()->currentIndex(), kSheetExecute);
    w.Writer()->BeforeButton()->click();
    EXPECT_EQ(w.Pages()->currentIndex(), kSheetFile);
    w.FirmFileFrameBeforeButtonClick();
    EXPECT_EQ(w.Pages()->currentIndex(), kSheetComm);

    // With the file sheet off, Next and Prev must jump straight between the port and execute
    // sheets.
    w.Item("FileSetItem")->trigger();
    EXPECT_FALSE(state_.FileSetItem);
    w.CommSetupFrameNextButtonClick();
    EXPECT_EQ(w.Pages()->currentIndex(), kSheetExecute);
    w.Writer()->BeforeButton()->click();
    EXPECT_EQ(w.Pages()->currentIndex(), kSheetComm);
    // The menu items count from 1 while the sheet indexes count from 0, so 2 means kSheetFile
    // here.
    w.ShowTabSheetItemClick(2); // a hidden sheet is not reached from a menu item either
    EXPECT_EQ(w.Pages()->currentIndex(), kSheetComm);
}

TEST_F(MainWindowMenus, CtrlTabNeverReachesAHiddenSheet)
{
    struct Case {
        int level;
        bool fileSheet;
        int debug;
    };
    // These give two, three, one and three shown sheets. The single sheet checks that the keys
    // stay where they are, and the last row has a hidden sheet between shown ones.
    for (const Case& c : {Case{0, false, 0}, Case{0, true, 0}, Case{1, true, 0}, Case{0, false, 1}}) {
        MainState state;
        state.UserLevel = c.level;
        state.FileSetItem = c.fileSheet;
        state.DebugPages = c.debug;
        MainWindow w(state);
        w.ApplyDebugPages();
        w.ApplyUserLevel();
        for (Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
            // A new set for each direction, so forward steps cannot hide that the backward ones
            // miss a sheet.
            std::set<int> reached;
            // Twelve steps are more than the number of sheets, so the selection also has to wrap
            // round at both ends.
            for (int i = 0; i < 12; ++i) {
                QTest::keyClick(w.Pages(), Qt::Key_Tab, modifiers);
                const int at = w.Pages()->currentIndex();
                reached.insert(at);
                EXPECT_TRUE(w.Pages()->isTabVisible(at)) << "sheet " << at << " is hidden";
            }
            int shown = 0;
            for (bool v : VisibleTabs(w))
                shown += v ? 1 : 0;
            // Each step already proved that the sheet reached is a shown one. Equal counts then
            // mean that no shown sheet was left out.
            EXPECT_EQ(static_cast<int>(reached.size()), shown); // every shown sheet, nothing more
        }
    }
}

TEST_F(MainWindowMenus, BusyModeReducesMenusAndFramesAndRefusesPaste)
{
    state_.DebugPages = 1;
    MainWindow w(state_);
    w.ApplyDebugPages();
    int pastes = 0;
    // The hook takes the place of the real paste, and its counter tells whether the window let the
    // command through.
    w.pasteFiles = [&] { ++pastes; };
    w.SetBusy(true);
    EXPECT_FALSE(w.Frame(kSheetComm)->isEnabled());
    EXPECT_FALSE(w.Frame(kSheetFile)->isEnabled());
    EXPECT_FALSE(w.Frame(kSheetHistory)->isEnabled());
    // The execute frame stays usable while the others are locked, so a running write can still be
    // operated.
    EXPECT_TRUE(w.Frame(kSheetExecute)->isEnabled());
    EXPECT_FALSE(w.findChild<QWidget*>("SelfTestBtn")->isEnabled()); // uses the port
    for (const char* item : {"FileSetupItem", "FileOpenScriptItem", "FileSaveScriptItem"})
        EXPECT_FALSE(w.Item(item)->isVisible()) << item;
    EXPECT_TRUE(w.Item("FileExitItem")->isVisible());
    EXPECT_FALSE(w.Menu("ShowItem")->menuAction()->isVisible());
    EXPECT_FALSE(w.Menu("HelpItem")->menuAction()->isVisible());
    // The file sheet is the one that accepts a paste when idle, so being on the wrong sheet cannot
    // be the reason for the count staying 0.
    w.Pages()->setCurrentIndex(kSheetFile);
    w.Item("EditPasteItem")->trigger();
    EXPECT_EQ(pastes, 0);

    w.SetBusy(false);
    // Leaving the busy mode has to undo it completely, so the loop covers the execute frame too,
    // although it was not locked.
    for (int i = 0; i < kSheetCount; ++i)
        EXPECT_TRUE(w.Frame(i)->isEnabled());
    EXPECT_TRUE(w.Item("FileSaveScriptItem")->isVisible());
    EXPECT_TRUE(w.Menu("ShowItem")->menuAction()->isVisible());
    EXPECT_TRUE(w.findChild<QWidget*>("SelfTestBtn")->isEnabled());
}

TEST_F(MainWindowMenus, PasteOnlyOnTheFileSheetWithItsFileList)
{
    MainWindow w(state_);
    w.ApplyUserLevel();
    int pastes = 0;
    bool fileList = true;
    w.pasteFiles = [&] { ++pastes; };
    // Captured by reference, so the loop below can change the answer without setting the hook
    // again.
    w.fileListShown = [&] { return fileList; };
    QAction* paste = w.Item("EditPasteItem");
    EXPECT_EQ(paste->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    EXPECT_TRUE(w.actions().contains(paste)); // answers its shortcut though its menu is hidden
    EXPECT_FALSE(w.Menu("Edit1")->menuAction()->isVisible());
    // pastes is the running total after the row, not the number for that row. The last row expects
    // 1 because the paste before it still counts and its own is refused.
    struct Case {
        int sheet;
        bool fileList;
        int pastes;
    };
    for (const Case& c : {Case{kSheetComm, true, 0}, Case{kSheetFile, false, 0}, Case{kSheetFile, true, 1},
                          Case{kSheetExecute, true, 1}}) {
        w.Pages()->setCurrentIndex(c.sheet);
        fileList = c.fileList;
        paste->trigger();
        EXPECT_EQ(pastes, c.pastes) << "sheet " << c.sheet;
    }
}

TEST_F(MainWindowMenus, TheLastPortItemCannotBeUnticked)
{
    MainWindow w(state_);
    int changes = 0;
    QObject::connect(&w, &MainWindow::portSheetsChanged, [&] { ++changes; });
    // Each trigger toggles an item. After these three USB is the only port left.
    w.Item("COMItem")->trigger();
    w.Item("LPTItem")->trigger();
    w.Item("EthernetItem")->trigger();
    EXPECT_FALSE(state_.COMItem);
    EXPECT_FALSE(state_.LPTItem);
    EXPECT_FALSE(state_.EthernetItem);
    // A trigger flips the tick before the window can refuse, so both the state and the item's own
    // tick have to be checked.
    w.Item("USBItem")->trigger(); // the last one stays
    EXPECT_TRUE(state_.USBItem);
    EXPECT_TRUE(w.Item("USBItem")->isChecked());
    // Once another port is ticked the USB item may go, which shows that the rule is about the last
    // port and not about USB.
    w.Item("LPTItem")->trigger();
    w.Item("USBItem")->trigger(); // no longer the last
    EXPECT_TRUE(state_.LPTItem);
    EXPECT_FALSE(state_.USBItem);
    EXPECT_FALSE(w.Item("USBItem")->isChecked());
    // There were six triggers, one of them refused. The signal is sent for the refused one as
    // well, so a receiver must read the state and not assume a change.
    EXPECT_EQ(changes, 6);

    // Negotiation and no-flow items show their check boxes, without ticking them.
    w.Item("NegoItem")->trigger();
    w.Item("NoFlowItem")->trigger();
    // One trigger leads to opposite results because the two boxes start differently: the first was
    // on offer and goes, the second was not and appears.
    EXPECT_FALSE(state_.CheckBox11Visible);
    EXPECT_FALSE(w.Item("NegoItem")->isChecked());
    EXPECT_TRUE(state_.CheckBox12Visible);
    EXPECT_TRUE(w.Item("NoFlowItem")->isChecked());
    EXPECT_FALSE(state_.CheckBox12Checked);
}

TEST_F(MainWindowMenus, OptionsDialogMapsValuesAndCancelKeepsOnlyTheLowSpeedTick)
{
    state_.Language = kLangJapanese;
    state_.UserLevel = 2;
    state_.ResetMode = 0;
    state_.AutoWrite = 2;
    MainWindow w(state_);
    int shown = 0;
    // Stands in for the modal run of the dialog: it makes the user's choices and returns true for
    // OK or false for Cancel.
    w.execDialog = [&](QDialog& d) {
        auto& dialog = static_cast<OptionsDialog&>(d);
        d.show();
        ++shown;
        EXPECT_EQ(dialog.Pages()->currentIndex(), 0); // opens on the first sheet each time
        dialog.Pages()->setCurrentIndex(1);
        EXPECT_TRUE(dialog.Button(2, 1)->isChecked()); // level 2: "write sheet only"
        EXPECT_TRUE(dialog.Button(4, 0)->isChecked()); // reset mode 0: "don't know"
        EXPECT_EQ(d.windowTitle(), "起動時/書き込み時の設定");
        dialog.LowSpeed()->setChecked(true);
        dialog.Button(0, 0)->setChecked(true); // English
        d.hide();
        // False at the first call and true at the second, so the same choices are first cancelled
        // and then confirmed.
        return shown == 2;
    };
    w.Item("FileSetupItem")->trigger(); // cancelled
    EXPECT_EQ(state_.UserLevel, 2);
    EXPECT_EQ(state_.ResetMode, 0);
    EXPECT_EQ(state_.Language, kLangJapanese);
    EXPECT_TRUE(state_.CBLowSpeed); // the box is not undone by Cancel

    w.Item("FileSetupItem")->trigger(); // confirmed
    // Levels 1 and 2 share the button "write sheet only", and OK stores the button's own level.
    // The 2 from the start therefore becomes 1 although nobody touched that choice.
    EXPECT_EQ(state_.UserLevel, 1);
    // The same happens to the reset mode: 0 is shown on the first button, and OK stores that
    // button's value, which is 1.
    EXPECT_EQ(state_.ResetMode, 1);
    // A value whose button stands for it exactly comes through OK unchanged.
    EXPECT_EQ(state_.AutoWrite, 2);
    EXPECT_EQ(state_.Language, kLangEnglish);
    EXPECT_EQ(w.Menu("FileItem")->title(), "&File"); // applied at once
    // The stored level takes effect with OK, without a restart: just the execute sheet remains.
    EXPECT_EQ(VisibleTabs(w), (std::vector<bool>{false, false, true, false, false}));
    w.CloseWindow();
}

// The low-speed box is a setting: the dialog opens with the tick of the setup
// file opened last, not the one it had when it was made.
TEST_F(MainWindowMenus, OptionsDialogOpensWithTheLowSpeedOfTheLastSetupFile)
{
    MainWindow w(state_);
    bool ticked = false;
    w.execDialog = [&](QDialog& d) {
        ticked = static_cast<OptionsDialog&>(d).LowSpeed()->isChecked();
        // Answers with Cancel, so the dialog reads the setting but cannot write its own choices
        // back.
        return false;
    };
    // Ticked first and unticked second. The second round would fail if the box kept the state of
    // its first showing.
    for (const char* lowSpeed : {"1", "0"}) {
        // One answer for the chooser, made of one path. The file is written anew before it is
        // opened again.
        host_.chooserAnswers = {{dir_.Write("setup.ini", std::string("[Application]\r\nLowSpeed=") + lowSpeed)}};
        w.Item("FileOpenScriptItem")->trigger();
        w.Item("FileSetupItem")->trigger();
        EXPECT_EQ(ticked, std::string(lowSpeed) == "1") << "LowSpeed=" << lowSpeed;
    }
}

// A menu tick and the sheet it stands for never disagree, and the options
// dialog applies only what it changed: OK without a change changes nothing in view.
TEST_F(MainWindowMenus, OptionsKeepTheSheetsTheirTicksAndTheSheetInFront)
{
    MainWindow w(state_);
    ASSERT_FALSE(w.TrayAvailable()); // the offscreen platform has none
    w.ApplyUserLevel();
    // The window really has to be shown here, because the cases check whether it is visible or
    // minimised.
    w.show();
    w.Item("HistoryItem")->trigger();
    // The cases build on each other: one window runs through all of them, so a row starts from the
    // sheets, ticks and window state the previous one left. Moving or adding a row changes what
    // the later ones must expect.
    struct Case {
        const char* what;
        std::function<void()> before;           // what the user did first
        std::function<void(OptionsDialog&)> in; // what the user changed in the dialog
        std::vector<bool> tabs;
        int current;
        bool minimised;
    };
    const auto none = [] {};
    const auto unchanged = [](OptionsDialog&) {};
    // "No change after the window was restored" is the telling row: the setting still says
    // minimised, but as it was not changed, OK must leave the restored window alone. Going to
    // "write sheet only" and back also switches the history off, which is why a later row turns it
    // on again.
    const Case cases[] = {
        {"no change, history in front", none, unchanged, {true, true, true, false, true}, kSheetHistory, false},
        {"language changed, file sheet in front",
         [&] { w.Pages()->setCurrentIndex(kSheetFile); },
         [](OptionsDialog& d) { d.Button(0, 1)->setChecked(true); },
         {true, true, true, false, true},
         kSheetFile,
         false},
        {"minimised at start",
         none,
         [](OptionsDialog& d) { d.Button(1, 1)->setChecked(true); },
         {true, true, true, false, true},
         kSheetFile,
         true},
        {"no change after the window was restored",
         [&] { w.showNormal(); },
         unchanged,
         {true, true, true, false, true},
         kSheetFile,
         false},
        {"write sheet only",
         none,
         [](OptionsDialog& d) { d.Button(2, 1)->setChecked(true); },
         {false, false, true, false, false},
         kSheetExecute,
         false},
        {"all sheets again",
         none,
         [](OptionsDialog& d) { d.Button(2, 0)->setChecked(true); },
         {true, true, true, false, false},
         kSheetComm,
         false},
        {"history shown, then no change",
         [&] { w.Item("HistoryItem")->trigger(); },
         unchanged,
         {true, true, true, false, true},
         kSheetHistory,
         false},
        {"task tray, where the desktop has no notification area",
         none,
         [](OptionsDialog& d) { d.Button(1, 2)->setChecked(true); },
         {true, true, true, false, true},
         kSheetHistory,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // Set again in each pass, because the lambda refers to the case of this pass.
        w.execDialog = [&](QDialog& d) {
            c.in(static_cast<OptionsDialog&>(d));
            return true;
        };
        w.Item("FileSetupItem")->trigger();
        EXPECT_EQ(VisibleTabs(w), c.tabs);
        EXPECT_EQ(w.Pages()->currentIndex(), c.current);
        EXPECT_EQ(w.isMinimized(), c.minimised);
        EXPECT_TRUE(w.isVisible()); // never a window state the user cannot reach
        // A disabled item is out of effect.
        for (const auto& [item, sheet] :
             {std::pair{"HistoryItem", kSheetHistory}, std::pair{"FileSetItem", kSheetFile}})
            EXPECT_EQ(w.Item(item)->isChecked() && w.Item(item)->isEnabled(), w.Pages()->isTabVisible(sheet)) << item;
        // The run-only tick must agree with the hidden port sheet, whether the level came from the
        // menu or from the dialog.
        EXPECT_EQ(w.Item("RunOnlyItem")->isChecked(), !w.Pages()->isTabVisible(kSheetComm));
        // The items count from 1, so kSheetHistory, index 4, belongs to "ShowTabSheet5Item". The
        // bytes are kept in a variable because constData points into them during the call.
        const QByteArray front = QStringLiteral("ShowTabSheet%1Item").arg(c.current + 1).toLatin1();
        EXPECT_TRUE(w.Item(front.constData())->isChecked());
    }
    w.CloseWindow();
}

// Saves from one window and loads into a second one with a state of its own, so a value can arrive
// there just by way of the file.
TEST_F(MainWindowMenus, SetupFileSavedFromTheWindowLoadsBackIntoTheSameState)
{
    state_.Comm.IF = 2;
    state_.Comm.USBPort = 7;
    state_.VersionComp = 1;
    state_.FileSetItem = false;
    state_.EthernetItem = false;
    // Two files in a fixed order, so that the comparison at the end also checks the sequence.
    state_.FirmFiles = {EntryOf(dir_.Write("boot.mot", "S0\r\n")), EntryOf(dir_.Write("main.mot", "S0\r\n"))};
    const std::string path = dir_ / "setup";
    {
        // The inner block ends the first window before the second one is made.
        MainWindow w(state_);
        w.execDialog = [](QDialog&) { return true; };
        host_.chooserAnswers = {{path + ".ini"}};
        w.Item("FileSaveScriptItem")->trigger();
        // An assertion that stops the test, because the next lines read the first entry of the
        // list.
        ASSERT_EQ(host_.choosers.size(), 1u);
        EXPECT_EQ(host_.choosers[0].kind, ChooserKind::Save);
        EXPECT_EQ(host_.choosers[0].defaultExtension, "ini");
    }
    MainState loaded;
    // An entry that is not in the setup file. It must be gone after the load, so the load has to
    // replace the list and not append to it.
    loaded.FirmFiles = {EntryOf("/stale/entry.mot")};
    MainWindow w(loaded);
    // The list page's part without parsing: every file named is listed once.
    w.SetSettingsEnv(SettingsEnv{dir_.Path(), [](MainState& s, const std::vector<std::string>& names) {
                                     for (const auto& n : names) {
                                         // Collected again for each name, so a name that comes
                                         // twice in the same call is also added once.
                                         const auto paths = PathsOf(s);
                                         if (std::find(paths.begin(), paths.end(), n) == paths.end())
                                             s.FirmFiles.push_back(EntryOf(n));
                                     }
                                 }});
    host_.chooserAnswers = {{path + ".ini"}};
    w.Item("FileOpenScriptItem")->trigger();
    EXPECT_EQ(host_.choosers.back().filter, "Ini Files (*.ini *.def)");
    EXPECT_EQ(PathsOf(loaded), PathsOf(state_)); // the old list was emptied first
    EXPECT_EQ(loaded.Comm.IF, 2);
    EXPECT_EQ(loaded.Comm.USBPort, 7);
    EXPECT_EQ(loaded.VersionComp, 1);
    EXPECT_FALSE(loaded.FileSetItem);
    // The menu tick must follow the loaded state, not just the state itself.
    EXPECT_FALSE(w.Item("FileSetItem")->isChecked());
    EXPECT_FALSE(loaded.EthernetItem);
    EXPECT_FALSE(w.Pages()->isTabVisible(kSheetFile));

    // A cancelled chooser changes nothing.
    loaded.Comm.USBPort = 3;
    // The single chooser answer was used up by the load above, so this one counts as cancelled.
    // The port was set to 3 first, since a second load would bring back the 7.
    w.Item("FileOpenScriptItem")->trigger();
    EXPECT_EQ(loaded.Comm.USBPort, 3);
}

TEST_F(MainWindowMenus, WriteSheetShowsPrinterPortAndFileBeforeExecute)
{
    state_.Comm.IF = 2;
    state_.Comm.USBPort = 7;
    state_.FirmFiles = {EntryOf("/fw/main.mot")};
    MainWindow w(state_);
    TQVIDFile printer;
    printer.ModelName = "QV-R30F";
    // The window asks for the identification through this hook, so the test needs no port page.
    w.printerInfo = [&] { return printer; };
    w.ApplyUserLevel();
    // Item 3 is the execute sheet, index 2. Going there has to fill the labels checked below.
    w.ShowTabSheetItemClick(3);
    EXPECT_EQ(w.Writer()->PrinterNameLabel()->text(), "QV-R30F");
    // The port number is padded to three digits, so port 7 reads "QVUSB007".
    EXPECT_EQ(w.Writer()->PortLabel()->text(), "QVUSB007 (USB Port)");
    EXPECT_EQ(w.Writer()->FileNameLabel()->text(), "main.mot");
    // Just one port picture may be on offer, and the window is not shown, hence isVisibleTo.
    EXPECT_TRUE(w.Writer()->PortPicture(1)->isVisibleTo(w.Writer()));
    EXPECT_FALSE(w.Writer()->PortPicture(0)->isVisibleTo(w.Writer()));
    EXPECT_EQ(w.ScriptFrame()->parentWidget(), w.LeftPanel(kSheetExecute));
    EXPECT_TRUE(w.Item("ShowTabSheet3Item")->isChecked());
}

TEST_F(MainWindowMenus, WindowStaysReachableWithoutANotificationArea)
{
    state_.WindowState = 2;
    MainWindow w(state_);
    ASSERT_FALSE(w.TrayAvailable()); // the offscreen platform has none
    // State 2 asks for the task tray. Without a notification area a hidden window could not be
    // brought back, so it is minimised instead.
    w.ApplyWindowState();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    // Hiding from the popup menu has to obey the same rule and leave the window visible.
    w.Item("PopupHideItem")->trigger();
    EXPECT_TRUE(w.isVisible());

    w.hide(); // as with a notification area: a second start brings it back
    // The window was minimised before it was hidden, so the return has to undo both: it must be
    // visible and no longer minimised.
    EXPECT_TRUE(w.RaiseFromOtherInstance());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());

    w.hide();
    w.OnTrayMessage(kTrayLeftDoubleClick);
    EXPECT_TRUE(w.isVisible());
    // A left press and a right press open different menus. The first is hidden before the second
    // is asked for, so the two checks do not mix.
    w.OnTrayMessage(kTrayLeftDown);
    EXPECT_TRUE(w.TrayMenuLeft()->isVisible());
    w.TrayMenuLeft()->hide();
    w.OnTrayMessage(kTrayRightDown);
    EXPECT_TRUE(w.TrayMenu()->isVisible());
    w.TrayMenu()->hide();
    EXPECT_FALSE(w.Item("PopupStopItem")->isEnabled()); // until a write runs
    EXPECT_TRUE(w.Item("PopupExecuteItem")->isEnabled());
    w.CloseWindow();
}

TEST_F(MainWindowMenus, WritePageDrivesTitleStatusAndTrayItems)
{
    MainWindow w(state_);
    // The write page is driven directly, without an engine. The window must follow its begin,
    // progress and end with the status line, the title and the tray items.
    w.Writer()->BeginWriteState();
    EXPECT_EQ(w.StatusText(), "Writing now.");
    EXPECT_FALSE(w.Item("PopupExecuteItem")->isEnabled());
    EXPECT_TRUE(w.Item("PopupStopItem")->isEnabled());
    EXPECT_EQ(state_.Busy, 1);
    // The first number counts tenths of a percent: 375 is shown as 37.5%.
    w.Writer()->ShowProgress(375, 2);
    EXPECT_EQ(w.windowTitle(), "Writing...37.5%");
    EXPECT_EQ(w.Item("PopupStatusItem")->text(), "Writing...37.5%");
    w.Writer()->EndWriteState();
    EXPECT_EQ(w.StatusText(), "");
    EXPECT_EQ(w.windowTitle(), "Romburn for Windows Ver4.00 beta2 ");
    // After the end the status item returns to the bare program name, while the title gets its
    // full text with the version back.
    EXPECT_EQ(w.Item("PopupStatusItem")->text(), "Romburn");
    EXPECT_TRUE(w.Item("PopupExecuteItem")->isEnabled());
    EXPECT_FALSE(w.Item("PopupStopItem")->isEnabled());

    int engineEnds = 0;
    w.endCheckEngine = [&] { ++engineEnds; };
    w.SetBusy(true);
    // Ends a busy mode that no write page started: it must call the engine hook once, clear Busy
    // and unlock the frames.
    w.EndCheckOperation();
    EXPECT_EQ(engineEnds, 1);
    EXPECT_EQ(state_.Busy, 0);
    EXPECT_TRUE(w.Frame(kSheetComm)->isEnabled());
}

TEST_F(MainWindowMenus, DebugControlsDriveTheirSwitches)
{
    state_.DebugPages = 1;
    MainWindow w(state_);
    w.ApplyDebugPages();
    int selfTests = 0;
    w.selfTest = [&] { ++selfTests; };
    // Pairs the object name of a check box with the member of MainState it drives, so one loop can
    // test boxes with different fields.
    struct Case {
        const char* box;
        bool MainState::*field;
    };
    for (const Case& c : {Case{"CBWriteFile", &MainState::CBWriteFile}, Case{"SkipDlg", &MainState::SkipDlg},
                          Case{"ShowVer", &MainState::ShowVer}, Case{"VerCheck", &MainState::VerCheck},
                          Case{"QVPrinterItem", &MainState::QVPrinterItem}}) {
        auto* box = w.findChild<QCheckBox*>(c.box);
        ASSERT_NE(box, nullptr) << c.box;
        // The start value is read rather than assumed, since the boxes do not start alike. The
        // click must flip it whatever it was.
        const bool before = state_.*c.field;
        EXPECT_EQ(box->isChecked(), before) << c.box;
        box->click();
        EXPECT_EQ(state_.*c.field, !before) << c.box;
    }
    EXPECT_FALSE(state_.CBWriteFile); // on at start: the transfer is off now
    // The write page has to see the new values at once; both switches were turned on by the loop.
    EXPECT_TRUE(w.Writer()->ShowVer());
    EXPECT_TRUE(w.Writer()->SkipDlg());
    w.findChild<QPushButton*>("SelfTestBtn")->click();
    w.findChild<QPushButton*>("Button1")->click();
    // Two different buttons share one hook, so one click on each makes two.
    EXPECT_EQ(selfTests, 2);
}

// The path-through box is no debug control: a printer that needs it gets it
// without debug mode, and the command line's "-t m" ticks it.
TEST_F(MainWindowMenus, QVPrinterBoxIsOfferedWithoutDebugMode)
{
    const std::string fw = dir_.Write("fw.mot", "x");
    // Once without arguments and once with "-t m" and a file, so that the box is seen both
    // unticked and ticked.
    for (const std::string& args : {std::string(), "-t m " + fw}) {
        SCOPED_TRACE(args);
        MainState state;
        // The command line is read into the state before the window exists, and the window then
        // takes the tick from there.
        ParseCommandLine(state, testing_support::Words(args), StartEnv{dir_.Path(), dir_ / "Romburn.ini", false, {}});
        MainWindow w(state);
        w.SyncMenusFromState();
        w.ApplyDebugPages();
        w.ApplyUserLevel();
        w.show();
        // A control on a sheet that is not in front counts as not visible, so the execute sheet is
        // selected before isVisible is asked.
        w.Pages()->setCurrentIndex(kSheetExecute);
        EXPECT_EQ(state.DebugPages, 0);
        auto* box = w.findChild<QCheckBox*>("QVPrinterItem");
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->isChecked(), !args.empty());
        EXPECT_FALSE(w.findChild<QCheckBox*>("SkipDlg")->isVisible()); // the debug controls stay hidden
        w.CloseWindow();
    }
}

TEST_F(MainWindowMenus, MessageEditPreviewAndAboutBoxFollowTheLanguage)
{
    MainWindow w(state_);
    MessEditForm& edit = *w.MessEdit();
    // The empty text must open a preview as well, not be skipped.
    for (const std::string& text : {std::string(), std::string("Turn the printer off.\nThen on.")}) {
        edit.SetText(text);
        edit.ViewButton()->click();
        // Stops the test if no box was recorded, because back() on an empty list is undefined.
        ASSERT_FALSE(host_.boxes.empty());
        EXPECT_EQ(host_.boxes.back().text, text); // line breaks as typed
        EXPECT_EQ(host_.boxes.back().caption, "Romburn");
        EXPECT_TRUE(host_.boxes.back().plain);
    }
    edit.show();
    EXPECT_EQ(edit.windowTitle(), "Message edit");
    EXPECT_EQ(edit.ViewButton()->text(), "Preview...");
    edit.hide();

    QString build;
    // The label's text is copied out during the call, so nothing is read from the dialog after it
    // has closed.
    w.execDialog = [&](QDialog& d) {
        build = d.findChild<QLabel*>("AppBuild")->text();
        EXPECT_EQ(d.objectName(), "AboutDialog");
        return true;
    };
    w.Item("HelpAboutItem")->trigger();
    EXPECT_EQ(build, " Build 12/07/2005");
    w.Item("JapaneseItem")->trigger();
    w.Item("HelpAboutItem")->trigger();
    // The same day in both languages, with the order of the parts changed: month/day/year in
    // English and year/month/day in Japanese.
    EXPECT_EQ(build, " 作成日 2005/12/07");
    edit.show(); // the change shows at the next showing
    EXPECT_EQ(edit.windowTitle(), "メッセージ編集");
    EXPECT_EQ(edit.ViewButton()->text(), "プレビュー");
    edit.hide();
}

TEST_F(MainWindowMenus, HistoryFilesGoThroughTheChooser)
{
    MainWindow w(state_);
    const std::string csv = dir_.Write("h.csv", "1,QV-A,S1,a.mot,COM1,2006/01/09 08:05,01/09/2006 08:05,0,,\r\n");
    // Two answers, used in order: the first for opening the history, the second for saving the
    // copy.
    host_.chooserAnswers = {{csv}, {dir_ / "copy.csv"}};
    w.History()->findChild<QPushButton*>("OpenFile")->click();
    EXPECT_EQ(w.History()->List()->topLevelItemCount(), 1);
    QAction* save = qobject_cast<QAction*>(FindNamed(w.History(), QStringLiteral("SaveItem")));
    // The cast gives null both for a missing object and for one that is no action, so this check
    // covers the two cases.
    ASSERT_NE(save, nullptr);
    save->trigger();
    // Saving under a new name also makes the copy the current history file.
    EXPECT_EQ(state_.HistoryFile, dir_ / "copy.csv");
    // The copy must match the source byte for byte, so reading and writing a row may not change
    // dates, empty fields or line ends.
    EXPECT_EQ(testing_support::ReadAll(dir_ / "copy.csv"), testing_support::ReadAll(csv));
    ASSERT_EQ(host_.choosers.size(), 2u);
    EXPECT_EQ(host_.choosers[0].kind, ChooserKind::OpenOne);
    EXPECT_EQ(host_.choosers[1].kind, ChooserKind::Save);
    EXPECT_EQ(host_.choosers[1].filter, "History Files (*.csv)");
}

} // namespace
} // namespace qv
