// The port sheet and the set-up summary tree as widgets over their models,
// offscreen: sheets per View item, the model's refresh firing no change
// handler, the address rule on the buttons, the information boxes, and a
// settings file dropped on the tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QUrl>

#include "engine/writer/firm_writer.h"
#include "flashtool/ui/apply_language.h"
#include "flashtool/ui/comm_setup_frame.h"
#include "flashtool/ui/script_frame.h"

namespace qv {
namespace {

// Types into a field as the user does: everything selected, the keys, Enter.
void TypeAndEnter(QLineEdit* field, const QString& keys)
{
    // Selecting everything first makes the typed keys replace the old value instead of adding to
    // it; Return then commits the field.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, keys);
    QTest::keyClick(field, Qt::Key_Return);
}

// The order of the members matters: the page is built on state and engine, and the frame on the
// page, so each must exist before the next. Destruction runs the other way.
struct Rig {
    MainState state;
    TFirmWriter engine;
    CommSetupPage page{state, engine};
    CommSetupFrame frame{page, state};
};

TEST(CommSetupFrame, SheetsFollowTheViewItems)
{
    Rig rig;
    rig.state.USBItem = false;
    rig.state.LPTItem = false;
    // The frame does not watch the View flags; a changed flag takes effect with this call, which
    // is why it is repeated after IFInformationItem is set.
    rig.frame.ApplyViewItems();
    QTabBar* tabs = rig.frame.Sheets();
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_FALSE(tabs->isTabVisible(2));
    EXPECT_TRUE(tabs->isTabVisible(3));
    // isHidden and not isVisible, because the frame itself is not shown: isVisible would be false
    // for every child, hidden or not.
    EXPECT_TRUE(rig.frame.UsbGroup()->isHidden());
    rig.state.IFInformationItem = true;
    rig.frame.ApplyViewItems();
    EXPECT_FALSE(rig.frame.EtherGroup()->isHidden());
}

TEST(CommSetupFrame, StartsOnTheLiveRecord)
{
    // Built by hand and not with Rig, since the record must hold its Ethernet values before the
    // page and frame are constructed. That is what shows they start from it.
    MainState state;
    state.Comm.IF = kIfEthernet;
    state.Comm.IP = {10, 0, 0, 7};
    TFirmWriter engine;
    CommSetupPage page(state, engine);
    CommSetupFrame frame(page, state);
    EXPECT_EQ(frame.Sheets()->currentIndex(), 3);
    // Trimmed because the field's text may carry padding blanks around the number.
    EXPECT_EQ(frame.AddressEdit(3)->text().trimmed(), QStringLiteral("7"));
    TypeAndEnter(frame.AddressEdit(3), QStringLiteral("8"));
    // Only the fourth byte changes; committing one field leaves the other three as they were.
    EXPECT_EQ(state.Comm.IP, (std::array<std::uint8_t, 4>{10, 0, 0, 8}));
}

TEST(CommSetupFrame, ShownRecordFiresNoChangeAndUserChangesReachTheRecord)
{
    Rig rig;
    int resets = 0;
    // Counts the change reports. Filling the controls from the record also changes their values,
    // and without a guard that would look like the user's doing and raise the count.
    rig.page.OnCommSettings = [&](const TCommFile&) { ++resets; };
    rig.state.Comm.COMPort = 2;
    rig.state.Comm.BaudRate = 12;
    rig.page.ShowCommSettings(rig.state.Comm);
    EXPECT_EQ(resets, 0) << "a programmatic update reset the identification";
    auto* speed = rig.frame.findChild<QComboBox*>(QStringLiteral("ComboBox12"));
    auto* port = rig.frame.findChild<QComboBox*>(QStringLiteral("ComboBox11"));
    ASSERT_TRUE(speed && port);
    // The record holds codes, not the shown values: BaudRate 12 reads as 115200 bps, and COMPort
    // counts from zero, so 2 reads as COM3.
    EXPECT_EQ(speed->currentText(), QStringLiteral("115200 bps"));
    EXPECT_EQ(port->currentText(), QStringLiteral("COM3"));

    // Set to true beforehand so that the disabled button below is an effect of the speed change
    // and not just its starting state.
    rig.page.NextButtonEnabled = true;
    // The list position is not the stored code: entry 3 puts 6 into BaudRate. The call emits the
    // same index signal as a pick by the user.
    speed->setCurrentIndex(3); // as the user picks it
    EXPECT_EQ(rig.state.Comm.BaudRate, 6);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(rig.frame.NextButton()->isEnabled());

    // Selecting a sheet is itself a setting: sheet 3 makes Ethernet the interface in the record.
    rig.frame.Sheets()->setCurrentIndex(3);
    EXPECT_EQ(rig.state.Comm.IF, kIfEthernet);
}

TEST(CommSetupFrame, AnAddressFieldOutsideTheByteRangeIsMarkedAndBlocksTestAndPrint)
{
    Rig rig;
    rig.state.Comm.IF = kIfEthernet;
    rig.state.Comm.IP = {127, 0, 0, 2};
    rig.page.ShowCommSettings(rig.state.Comm);
    EXPECT_TRUE(rig.frame.TestButton()->isEnabled());
    QLineEdit* last = rig.frame.AddressEdit(3);
    QTest::keyClick(last, Qt::Key_A, Qt::ControlModifier);
    // 300 is above 255, so the test button goes off while typing, before Enter has committed
    // anything.
    QTest::keyClicks(last, QStringLiteral("300")); // marked as soon as it is typed
    EXPECT_FALSE(rig.frame.TestButton()->isEnabled());
    // Enter neither clears the mark nor stores the value. The record keeps its last valid byte, 2,
    // until the 9 typed below is accepted and turns the button on again.
    QTest::keyClick(last, Qt::Key_Return);
    EXPECT_FALSE(rig.frame.TestButton()->isEnabled());
    EXPECT_FALSE(rig.frame.SendButton()->isEnabled());
    EXPECT_FALSE(last->styleSheet().isEmpty());
    EXPECT_EQ(rig.state.Comm.IP, (std::array<std::uint8_t, 4>{127, 0, 0, 2}));
    TypeAndEnter(last, QStringLiteral("9"));
    EXPECT_TRUE(rig.frame.TestButton()->isEnabled());
    EXPECT_EQ(rig.state.Comm.IP, (std::array<std::uint8_t, 4>{127, 0, 0, 9}));
}

TEST(CommSetupFrame, InformationBoxesShowTheDisplays)
{
    Rig rig;
    rig.state.IFInformationItem = true;
    rig.frame.ApplyViewItems();
    TNETInfo info;
    info.Name = "GQ-L40 board";
    info.Version2 = "1.11";
    info.VersionNumber = 111;
    info.Flag1 = 1;
    info.Flag2 = 1;
    info.TypeCode = 0x10111;
    // The values travel in two steps: this call writes them into the page's display models, and
    // Refresh then copies the models to the labels. The labels are read only after both.
    ShowNetInterfaceInfo(info, rig.page.Net, rig.page.PrinterInfo, rig.state.Comm);
    rig.frame.Refresh();
    // Looks a label up by its object name and uses it at once, so a renamed label crashes the test
    // instead of failing an expectation.
    auto text = [&](const char* name) { return rig.frame.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    EXPECT_EQ(text("SProductNameE"), QStringLiteral("GQ-L40 board"));
    // Put together from two fields: "L40" out of the name "GQ-L40 board" and the version number
    // 111.
    EXPECT_EQ(text("ProLabel"), QStringLiteral("L40v111"));
    EXPECT_EQ(text("ZelpRevLabel"), QStringLiteral("RevD"));
    EXPECT_FALSE(rig.frame.findChild<QLabel*>(QStringLiteral("VerErrorLabel0"))->isHidden());
    EXPECT_TRUE(rig.frame.findChild<QLabel*>(QStringLiteral("SSoftVersion"))->styleSheet().contains("ff0000"));
    EXPECT_EQ(text("SDriverVersion"), QStringLiteral("None"));
}

TEST(CommSetupFrame, LanguageRelabelsEveryRowAndTheNextHint)
{
    Rig rig;
    // The second argument picks the hint of the next button: true names the file sheet, false the
    // execute sheet. The later call with other values shows that a second relabelling replaces the
    // first.
    rig.frame.ApplyLanguage(1, true);
    EXPECT_EQ(rig.frame.TestButton()->text(), QStringLiteral("通信テスト(&T)"));
    EXPECT_EQ(rig.frame.NextButton()->toolTip(), QStringLiteral("ファイル指定シートへ移動します。"));
    rig.frame.ApplyLanguage(0, false);
    EXPECT_EQ(rig.frame.TestButton()->text(), QStringLiteral("&Test comm"));
    EXPECT_EQ(rig.frame.NextButton()->toolTip(), QStringLiteral("Move to execute sheet."));
    // Every row of the page reaches a control of the frame or one of its sheets.
    EXPECT_EQ(ApplyInterfaceTexts(&rig.frame, 1, true, "CommSetupFrame"), std::vector<std::string>{});
    // Tab tips belong to the tab bar and not to a child widget, so they are checked separately.
    EXPECT_EQ(rig.frame.Sheets()->tabToolTip(3), QStringLiteral("イーサネット"));
}

// The frame is built on the tree and the state, so both are declared before it.
struct TreeRig {
    ScriptTree tree;
    MainState state;
    ScriptFrame frame{tree, state};
};

// Sends a drag enter and then a drop straight to the target, in the order a real drag has them.
// Both use the same file list and position.
void Drop(QWidget* target, const QStringList& files)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    mime->setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The events only point to the mime data and do not own it. sendEvent returns after delivery,
    // so it can be deleted here, but not any earlier.
    delete mime;
}

TEST(ScriptFrame, DroppedSettingsFileIsLoadedAndRefusedWhileBusy)
{
    TreeRig rig;
    std::vector<std::string> loaded;
    rig.frame.LoadDroppedSettings = [&](const std::string& path) { loaded.push_back(path); };
    rig.frame.show();
    // Item views get their drops on the viewport, so the events go there and not to the tree
    // widget.
    QWidget* target = rig.frame.TreeView()->viewport();

    // The ending is matched without regard to case, and the second file is ignored although its
    // ending would do as well.
    Drop(target, {QStringLiteral("/tmp/setup.DEF"), QStringLiteral("/tmp/other.ini")});
    EXPECT_EQ(loaded, std::vector<std::string>{"/tmp/setup.DEF"});
    // The first name is no settings file, so nothing is loaded; the frame does not look further
    // down the list for one that is.
    Drop(target, {QStringLiteral("/tmp/fw.mot"), QStringLiteral("/tmp/other.ini")});
    EXPECT_EQ(loaded.size(), 1u) << "only the first name counts";

    rig.state.Busy = 1;
    Drop(target, {QStringLiteral("/tmp/setup.ini")});
    EXPECT_EQ(loaded.size(), 1u) << "a drop while busy must be refused";
    rig.state.Busy = 0;
    // The same drop as the one just refused, now with Busy cleared. It shows that Busy was the
    // reason and not the .ini ending.
    Drop(target, {QStringLiteral("/tmp/setup.ini")});
    EXPECT_EQ(loaded.size(), 2u);
}

TEST(ScriptFrame, MirrorsTheModelAndReportsTheUsersExpand)
{
    TreeRig rig;
    TCommFile c;
    rig.tree.SetCommNode(c);
    QTreeWidget* view = rig.frame.TreeView();
    ASSERT_EQ(view->topLevelItemCount(), 3);
    EXPECT_EQ(view->topLevelItem(1)->text(0), QStringLiteral("Serial Port"));
    EXPECT_EQ(view->topLevelItem(1)->childCount(), 4);
    // setExpanded emits the same signal as a click on the branch, and the frame passes it on to
    // the model, which then reports 1.
    view->topLevelItem(1)->setExpanded(true); // as the user opens it
    EXPECT_EQ(rig.tree.CommExpanded(), 1);
    c.COMPort = 4;
    // Setting the node again updates the rows, and the branch must stay open through that. COMPort
    // 4 shows as COM5, as the port counts from zero.
    rig.tree.SetCommNode(c);
    EXPECT_TRUE(view->topLevelItem(1)->isExpanded());
    EXPECT_EQ(view->topLevelItem(1)->child(0)->text(0), QStringLiteral("COM5"));
}

} // namespace
} // namespace qv
