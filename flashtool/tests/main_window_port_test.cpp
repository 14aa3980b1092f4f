// The port sheet and the set-up summary tree in the main window, offscreen:
// the View items' link sheets and information boxes, a setup file dropped on
// the tree (and refused while busy), a setup file's port shown with fresh
// port lists, the address rule on Execute, and the communication test over a
// pseudo-terminal filling the tree and the write sheet.
#include <gtest/gtest.h>

#include <QAction>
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
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <stdlib.h>

#include "engine/writer/firm_writer.h"
#include "engine/writer/tests/warp_host.h"
#include "flashtool/core/comm_setup_page.h"
#include "flashtool/core/firm_writer_engine.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/run_driver.h"
#include "flashtool/tests/unshown_line_rows.h"
#include "flashtool/ui/comm_setup_frame.h"
#include "flashtool/ui/main_window.h"
#include "flashtool/ui/write_page.h"
#include "platform/fake_host.h"
#include "platform/profile_file.h"
#include "platform/pty_pair.h"
#include "platform/scoped_port_map.h"
#include "platform/temp_dir.h"
#include "sim/bootloader/pty_printer.h"
#include "sim/bootloader/test_firmware.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedPortMap;
using testing_support::TempDir;

// The window as the program builds it: the port page placed once the engine exists.
struct Window {
    explicit Window(MainState& state) : page(state, engine), w(state) { w.PlacePortPage(page); }
    ~Window() { w.CloseWindow(); }
    TFirmWriter engine;
    CommSetupPage page;
    MainWindow w;

    CommSetupFrame& Frame() const { return *w.CommFrame(); }
    QTreeWidget* Tree() const { return w.ScriptFrame()->findChild<QTreeWidget*>(QStringLiteral("TreeView")); }
    std::vector<bool> LinkTabs() const
    {
        std::vector<bool> v;
        for (int i = 0; i < 4; ++i)
            v.push_back(Frame().Sheets()->isTabVisible(i));
        return v;
    }
    std::vector<std::string> Roots() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            texts.push_back(Tree()->topLevelItem(i)->text(0).toStdString());
        return texts;
    }
};

// Files dropped from a file manager onto a widget.
void Drop(QWidget* target, const std::vector<std::string>& files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& f : files)
        urls << QUrl::fromLocalFile(QString::fromStdString(f));
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TFirmFile Listed(const std::string& path)
{
    TFirmFile e;
    e.FilePath = path;
    e.FileName = fs::path(path).filename().string();
    return e;
}

class MainWindowPort : public ::testing::Test {
protected:
    MainWindowPort() : scope_(host_) {}
    FakeHost host_;
    ScopedHost scope_;
    MainState state_;
    TempDir dir_;
};

TEST_F(MainWindowPort, ViewItemsOfferTheLinkSheetsAndTheInformationItemShowsTheBoxes)
{
    Window win(state_);
    MainWindow& w = win.w;
    // The serial sheet is in use: its tab stays until another link is chosen.
    const struct {
        const char* item;
        std::vector<bool> tabs;
    } steps[] = {
        {"COMItem", {true, true, true, true}},
        {"LPTItem", {true, false, true, true}},
        {"USBItem", {true, false, false, true}},
        {"EthernetItem", {true, false, false, true}}, // the last one offered stays
    };
    EXPECT_EQ(win.LinkTabs(), (std::vector<bool>{true, true, true, true}));
    for (const auto& s : steps) {
        w.Item(s.item)->trigger();
        EXPECT_EQ(win.LinkTabs(), s.tabs) << "after " << s.item;
    }
    EXPECT_TRUE(w.Item("EthernetItem")->isChecked());
    win.Frame().Sheets()->setCurrentIndex(3); // as the user picks the Ether tab
    EXPECT_EQ(state_.Comm.IF, kIfEthernet);
    EXPECT_EQ(win.LinkTabs(), (std::vector<bool>{false, false, false, true}));
    w.Item("COMItem")->trigger();
    EXPECT_EQ(win.LinkTabs(), (std::vector<bool>{true, false, false, true}));

    auto* negotiation = win.Frame().findChild<QCheckBox*>(QStringLiteral("CheckBox11"));
    auto* noFlow = win.Frame().findChild<QCheckBox*>(QStringLiteral("CheckBox12"));
    EXPECT_FALSE(negotiation->isHidden());
    EXPECT_TRUE(noFlow->isHidden());
    w.Item("NegoItem")->trigger();
    w.Item("NoFlowItem")->trigger();
    EXPECT_TRUE(negotiation->isHidden());
    EXPECT_FALSE(noFlow->isHidden());

    // The interface information: never a visible item, yet it works.
    QAction* info = w.Item("IFInformationItem");
    EXPECT_FALSE(info->isVisible());
    EXPECT_TRUE(win.Frame().UsbGroup()->isHidden());
    info->trigger();
    EXPECT_TRUE(info->isChecked());
    EXPECT_FALSE(win.Frame().UsbGroup()->isHidden());
    EXPECT_FALSE(win.Frame().EtherGroup()->isHidden());
    info->trigger();
    EXPECT_TRUE(win.Frame().EtherGroup()->isHidden());
}

TEST_F(MainWindowPort, SetupFileDroppedOnTheTreeReplacesTheSetUpAndIsRefusedWhileBusy)
{
    for (const char* name : {"a.mot", "b.mot"}) { // files the list reads and takes
        sim::TestFirmware fw;
        fw.size = 0x100;
        ASSERT_TRUE(sim::WriteTestFirmware(dir_ / name, fw));
    }
    dir_.Write("setup.ini",
               "[Application]\r\nLanguage=1\r\nUserLevel=1\r\n"
               "[Communication]\r\nIF=3\r\nIP1=10\r\nIP2=0\r\nIP3=0\r\nIP4=7\r\n"
               "[File]\r\nFile0="
                   + (dir_ / "a.mot") + "\r\nFile1=" + (dir_ / "b.mot") + "\r\nSheet=2\r\n");
    for (const char* name : {"x.mot", "y.mot", "z.mot", "v.mot", "w.mot"})
        state_.FirmFiles.push_back(Listed(dir_ / name));
    Window win(state_);
    MainWindow& w = win.w;
    w.SetFileNodes(w.GetFirmFiles());
    QWidget* target = win.Tree()->viewport();

    w.SetBusy(true);
    Drop(target, {dir_ / "setup.ini"});
    EXPECT_EQ(state_.FirmFiles.size(), 5u) << "a drop while busy must be refused";
    EXPECT_EQ(state_.Comm.IF, kIfSerial);
    w.SetBusy(false);

    Drop(target, {dir_ / "a.mot", dir_ / "setup.ini"});
    EXPECT_EQ(state_.FirmFiles.size(), 5u) << "only the first name counts, and it is no setup file";

    Drop(target, {dir_ / "setup.ini"});
    ASSERT_EQ(state_.FirmFiles.size(), 2u) << "the five files go before the setup file's two are listed";
    EXPECT_EQ(state_.FirmFiles[0].FileName, "a.mot");
    EXPECT_EQ(state_.Comm.IF, kIfEthernet);
    EXPECT_EQ(state_.Comm.IP, (std::array<std::uint8_t, 4>{10, 0, 0, 7}));
    // The port sheet, the tree, the language and the user level follow.
    EXPECT_EQ(win.Frame().Sheets()->currentIndex(), 3);
    EXPECT_EQ(win.Frame().AddressEdit(3)->text().trimmed(), QStringLiteral("7"));
    EXPECT_EQ(win.Roots(), (std::vector<std::string>{"Printer", "Ethernet", "a.mot", "b.mot"}));
    EXPECT_EQ(win.Tree()->topLevelItem(1)->child(0)->text(0), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(win.Frame().TestButton()->text(), QStringLiteral("通信テスト(&T)"));
    EXPECT_EQ(w.Pages()->currentIndex(), kSheetExecute);
    EXPECT_FALSE(w.Pages()->isTabVisible(kSheetComm));
}

TEST_F(MainWindowPort, OpenedSetupFileShowsItsPortInFreshPortLists)
{
    // COM7 exists only through the port map.
    ScopedPortMap ports;
    testing_support::PtyPair device; // the test's own serial line, not one of the machine's
    ASSERT_TRUE(device.Ok());
    fs::create_symlink(device.SlavePath(), ports.Dir() / "COM7");
    dir_.Write("setup.ini",
               "[Application]\r\nShowIFInfo=1\r\n"
               "[Communication]\r\nIF=0\r\nCOMPort=6\r\nBaudRate=11\r\nParity=2\r\n");
    Window win(state_);
    host_.chooserAnswers = {{dir_ / "setup.ini"}};
    win.w.Item("FileOpenScriptItem")->trigger();

    auto* ports11 = win.Frame().findChild<QComboBox*>(QStringLiteral("ComboBox11"));
    EXPECT_GE(ports11->findText(QStringLiteral("COM7")), 0) << "Find lists the mapped port";
    EXPECT_EQ(ports11->currentText(), QStringLiteral("COM7"));
    EXPECT_EQ(win.Frame().findChild<QComboBox*>(QStringLiteral("ComboBox12"))->currentText(),
              QStringLiteral("57600 bps"));
    QTreeWidgetItem* port = win.Tree()->topLevelItem(1);
    EXPECT_EQ(port->text(0), QStringLiteral("Serial Port"));
    EXPECT_EQ(port->child(0)->text(0), QStringLiteral("COM7"));
    EXPECT_EQ(port->child(2)->text(0), QStringLiteral("EvenParity"));
    EXPECT_EQ(state_.Comm.COMPort, 6);
    // The loader ticks the no-flow-control box; the sheet shows the tick the engine reads.
    EXPECT_TRUE(state_.CheckBox12Checked);
    EXPECT_TRUE(win.Frame().findChild<QCheckBox*>(QStringLiteral("CheckBox12"))->isChecked());
    // The file asks for the interface information: the item is ticked, the boxes shown.
    EXPECT_TRUE(win.w.Item("IFInformationItem")->isChecked());
    EXPECT_FALSE(win.Frame().EtherGroup()->isHidden());
}

// A port the settings name that no Find lists is shown in its list, marked
// and selected: the port sheet, the write sheet and the write use the same
// port, and a test on it fails with the port error and changes nothing.
TEST_F(MainWindowPort, AConfiguredPortThatIsNotFoundIsShownMarkedAndKept)
{
    const struct {
        const char* link;
        const char* settings;
        const char* present;
        const char* missing;
        const char* list;
        const char* find; // a USB device is known to be missing only after a USB Find
        const char* key;
        const char* value;
    } cases[] = {
        {"serial", "IF=0\r\nCOMPort=4\r\n", "COM1", "COM5", "ComboBox11", nullptr, "COMPort", "4"},
        {"parallel", "IF=1\r\nLPTPort=2\r\n", "LPT1", "LPT3", "ComboBox21", nullptr, "LPTPort", "2"},
        {"USB", "IF=2\r\nUSBPort=4\r\n", "QVUSB000", "QVUSB004", "ComboBox31", "USBFind", "USBPort", "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        ScopedPortMap ports;
        testing_support::PtyPair device;
        ASSERT_TRUE(device.Ok());
        fs::create_symlink(device.SlavePath(), ports.Dir() / c.present);
        fs::create_symlink("/nowhere/port", ports.Dir() / c.missing);
        const std::string setup = dir_.Write("setup.ini", std::string("[Communication]\r\n") + c.settings);
        MainState state;
        state.SaveOnExit = 1;
        Window win(state);
        win.w.SetOwnSettings(dir_ / "Romburn.ini", true);
        host_.chooserAnswers = {{setup}};
        win.w.Item("FileOpenScriptItem")->trigger();
        if (c.find)
            win.Frame().findChild<QPushButton*>(c.find)->click();

        auto* list = win.Frame().findChild<QComboBox*>(c.list);
        const QString marked = QString::fromLatin1(c.missing) + QStringLiteral(" (absent)");
        EXPECT_EQ(list->currentText(), marked);
        EXPECT_GE(list->findText(QString::fromLatin1(c.present)), 0);
        win.w.Pages()->setCurrentIndex(kSheetExecute);
        EXPECT_EQ(win.w.Writer()->PortName(), c.missing) << "the write sheet names the port shown";
        win.w.Pages()->setCurrentIndex(kSheetComm);

        win.Frame().TestButton()->click();
        ASSERT_FALSE(host_.boxes.empty());
        EXPECT_EQ(host_.boxes.back().text, GetMessageText(kIdPortNotOpened, kLangEnglish));
        EXPECT_EQ(list->currentText(), marked);
        win.w.Item("JapaneseItem")->trigger();
        EXPECT_EQ(list->currentText(), QString::fromLatin1(c.missing) + QStringLiteral(" (未検出)"));
        win.w.CloseWindow();
        ProfileFile saved(dir_ / "Romburn.ini");
        ASSERT_TRUE(saved.Load());
        EXPECT_EQ(saved.ReadString("Communication", c.key, "?"), c.value);
    }
}

TEST_F(MainWindowPort, ExecuteIsRefusedWhileAnAddressFieldIsInvalid)
{
    state_.Comm.IF = kIfEthernet;
    state_.Comm.IP = {127, 0, 0, 2};
    Window win(state_);
    int runs = 0;
    win.w.SetRunStep([&](MainState&) {
        ++runs;
        return 0;
    });
    QLineEdit* last = win.Frame().AddressEdit(3);
    QTest::keyClick(last, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(last, QStringLiteral("300"));

    win.w.DownLoadButtonClick();
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, GetOwnText(OwnText::AddressInvalid, kLangEnglish));
    EXPECT_EQ(host_.boxes[0].kind, BoxKind::Caution);
    EXPECT_EQ(state_.Comm.IP, (std::array<std::uint8_t, 4>{127, 0, 0, 2})) << "no address was substituted";

    QTest::keyClick(last, Qt::Key_Backspace);
    QTest::keyClick(last, Qt::Key_Backspace); // "3", still in the field
    win.w.DownLoadButtonClick();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(state_.Comm.IP, (std::array<std::uint8_t, 4>{127, 0, 0, 3})) << "the run writes to the address shown";
}

// The record, the summary tree and the saved settings take an address field
// only as it stands when the user leaves it (or the settings are used): a
// number typed on the way to an invalid one is never kept.
TEST_F(MainWindowPort, AnAddressFieldCountsAsItIsLeftNotKeyByKey)
{
    enum class End { Enter, Leave, Exit };
    const struct {
        const char* keys; // into the fourth field, all of it selected first
        End end;
        int record; // the fourth number of the record and the tree before Exit
        bool marked;
        const char* saved;
    } cases[] = {
        {"300", End::Enter, 168, true, "168"},  {"300", End::Leave, 168, true, "168"},
        {"300", End::Exit, 168, true, "168"},   {"30", End::Enter, 30, false, "30"},
        {"30", End::Leave, 30, false, "30"},    {"30", End::Exit, 168, false, "30"},
        {"300\b", End::Enter, 30, false, "30"}, {"7", End::Leave, 7, false, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys << " end " << static_cast<int>(c.end));
        MainState state;
        state.Comm.IF = kIfEthernet;
        state.SaveOnExit = 1;
        Window win(state);
        win.w.SetOwnSettings(dir_ / "Romburn.ini", true);
        win.w.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&win.w));
        QLineEdit* last = win.Frame().AddressEdit(3);
        last->setFocus();
        QTest::keyClick(last, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(last, QString::fromLatin1(c.keys));
        if (c.end == End::Enter)
            QTest::keyClick(last, Qt::Key_Return);
        else if (c.end == End::Leave)
            win.Frame().AddressEdit(2)->setFocus();
        EXPECT_EQ(state.Comm.IP[3], c.record);
        EXPECT_EQ(win.Tree()->topLevelItem(1)->child(0)->text(0), QStringLiteral("192.168.192.%1").arg(c.record));
        EXPECT_EQ(!last->styleSheet().isEmpty(), c.marked);
        win.w.CloseWindow();
        ProfileFile saved(dir_ / "Romburn.ini");
        ASSERT_TRUE(saved.Load());
        EXPECT_EQ(saved.ReadString("Communication", "IP4", "?"), c.saved);
    }
}

TEST_F(MainWindowPort, WithTheCheckSheetsEther02BoxTheTestButtonOnlyReadsTheNetworkBoard)
{
    ScopedPortMap ports;
    fs::create_symlink("/nowhere/tty", ports.Dir() / "COM1");
    Window win(state_);
    state_.Check.Ether02CheckBox = true;
    win.Frame().TestButton()->click(); // the serial sheet: the network reading does nothing
    EXPECT_TRUE(host_.boxes.empty());
    state_.Check.Ether02CheckBox = false;
    win.Frame().TestButton()->click(); // the communication test, on a port that cannot open
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].kind, BoxKind::Caution);
    EXPECT_EQ(state_.Busy, 0);
}

// The test button against the simulated printer on a pseudo-terminal: the
// tree's printer and port nodes and, after Next, the write sheet's labels.
TEST(MainWindowPortPty, CommunicationTestFillsTheTreeAndTheWriteSheet)
{
    sim::PtyPrinter printer;
    std::string error;
    ASSERT_TRUE(printer.Start(&error)) << error;
    ScopedPortMap ports;
    fs::create_symlink(printer.SlavePath(), ports.Dir() / "COM2");
    testing_support::WarpHost host;
    ScopedHost scoped(host);

    MainState state;
    state.Comm.COMPort = 1;
    state.Comm.BaudRate = 6; // 9600 bit/s, the printer's line
    state.FileSetItem = false;
    Window win(state);
    MainWindow& w = win.w;
    w.ShowLoadedCommSettings();
    std::vector<bool> busyWhilePumping;
    host.onPump = [&] {
        if (busyWhilePumping.empty())
            busyWhilePumping = {state.Busy != 0, w.Frame(kSheetComm)->isEnabled(), w.Writer()->isEnabled()};
    };
    EXPECT_FALSE(win.Frame().NextButton()->isEnabled());

    win.Frame().TestButton()->click();
    printer.Stop();
    EXPECT_EQ(busyWhilePumping, (std::vector<bool>{true, false, false})) << "busy during the test";
    EXPECT_EQ(state.Busy, 0);
    EXPECT_TRUE(w.Writer()->isEnabled());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], GetMessageText(kIdCommTestOk, state.Language));

    QTreeWidgetItem* model = win.Tree()->topLevelItem(0);
    EXPECT_EQ(model->text(0), QStringLiteral("QV-T100"));
    ASSERT_EQ(model->childCount(), 2);
    EXPECT_EQ(model->child(0)->child(0)->text(0), QStringLiteral("1.00"));
    EXPECT_EQ(model->child(1)->child(0)->text(0), QStringLiteral("Printer ID : 20h"));
    EXPECT_EQ(win.Tree()->topLevelItem(1)->child(0)->text(0), QStringLiteral("COM2"));

    // Next skips the hidden file sheet; the write sheet shows what the test found.
    ASSERT_TRUE(win.Frame().NextButton()->isEnabled());
    win.Frame().NextButton()->click();
    EXPECT_EQ(w.Pages()->currentIndex(), kSheetExecute);
    EXPECT_EQ(w.Writer()->PrinterNameLabel()->text(), QStringLiteral("QV-T100"));
    EXPECT_TRUE(w.Writer()->PortLabel()->text().contains(QStringLiteral("COM2")))
        << w.Writer()->PortLabel()->text().toStdString();
    EXPECT_EQ(w.ScriptFrame()->parentWidget(), w.LeftPanel(kSheetExecute));
}

// Time runs ten times faster for the program and the printer alike (the
// restart waits of a write); the setup file is chosen as the user would, and
// the window's events run whenever the engine pumps.
class ChoosingHost : public testing_support::WarpHost {
public:
    ChoosingHost() : WarpHost(10)
    {
        onPump = [] { QCoreApplication::processEvents(); };
    }
    std::vector<std::string> Choose(const ChooserRequest&) override { return {chosen}; }
    std::string chosen;
};

// A setup file whose serial line the port sheet cannot show, against the
// simulated printer at 19200 bit/s: Execute, the communication test, the tree
// and the save all take the line the sheet shows.
TEST(MainWindowPortPty, ALineTheSheetCannotShowIsUsedAsTheSheetShowsIt)
{
    using testing_support::kUnshownLines;
    TempDir dir;
    sim::TestFirmware fw;
    fw.version = "2.00";
    fw.verId = 3; // the program ID the simulated printer's version block carries
    fw.size = 0x100;
    const std::string file = dir / "main.mot";
    ASSERT_TRUE(sim::WriteTestFirmware(file, fw));
    const auto shown = [](const TCommFile& used) {
        return std::vector<int>{used.BaudRate, used.ByteSize, used.StopBit};
    };
    const std::vector<int> asShown{testing_support::kShownBaudRate, testing_support::kShownByteSize,
                                   testing_support::kShownStopBit};
    for (const auto& row : kUnshownLines) {
        SCOPED_TRACE(row.what);
        ChoosingHost host;
        ScopedHost scoped(host);
        sim::BootOptions o;
        o.line = sim::LineParams{19200, 0};
        sim::PtyOptions pty;
        pty.clock = [&host] { return host.NowMs(); };
        sim::PtyPrinter printer(o, pty);
        std::string error;
        ASSERT_TRUE(printer.Start(&error)) << error;
        ScopedPortMap ports;
        fs::create_symlink(printer.SlavePath(), ports.Dir() / "COM1");
        host.chosen = dir.Write(
            "setup.ini", "[Communication]\r\n" + std::string(row.keys) + "[File]\r\nFile0=" + file + "\r\nSheet=1\r\n");
        const std::string own = dir / "Romburn.ini";
        fs::remove(own);
        {
            MainState state;
            state.SaveOnExit = 1;
            MainWindow w(state);
            w.SetProgramPath(dir / "Romburn");
            w.SetOwnSettings(own, true);
            RunBinding binding = MakeFirmWriterBinding(state);
            auto& engine = static_cast<FirmWriterEngine&>(*binding.engine);
            w.PlacePortPage(engine.Page());
            WriteRun run(state, engine, *w.Writer());
            engine.AttachRun(run, *w.Writer());
            w.Writer()->SetRun(&run);
            std::int32_t result = -1;
            w.SetRunStep([&](MainState&) { return result = run.DownLoadButtonClick(); });

            w.Item("FileOpenScriptItem")->trigger();
            ASSERT_EQ(state.FirmFiles.size(), 1u);
            EXPECT_EQ(w.CommFrame()->findChild<QComboBox*>(QStringLiteral("ComboBox12"))->currentText().toStdString(),
                      testing_support::kShownSpeed);
            QTreeWidget* tree = w.ScriptFrame()->findChild<QTreeWidget*>(QStringLiteral("TreeView"));
            EXPECT_EQ(tree->topLevelItem(1)->child(1)->text(0).toStdString(), testing_support::kShownSpeed)
                << "the tree shows the line used";

            // Execute before any test: the run takes the record from the sheet itself.
            w.DownLoadButtonClick();
            EXPECT_EQ(result, kIdSuccess) << (host.boxes.empty() ? std::string() : host.boxes.back());
            EXPECT_EQ(shown(engine.Writer().CommFile()), asShown) << "Execute";
            EXPECT_EQ(printer.HostLine().baud, 19200);
            EXPECT_EQ(printer.HostLine().bitsPerByte, 10);

            host.boxes.clear();
            w.CommFrame()->TestButton()->click();
            ASSERT_FALSE(host.boxes.empty());
            EXPECT_EQ(host.boxes.back(), GetMessageText(kIdCommTestOk, state.Language));
            EXPECT_EQ(shown(engine.Writer().CommFile()), asShown) << "Test comm";
            EXPECT_EQ(printer.HostLine().baud, 19200);

            w.Writer()->SetRun(nullptr);
            w.CloseWindow();
            if (TQVCCC* port = engine.CurrentPort())
                port->Close();
        }
        printer.Stop();
        ProfileFile saved(own);
        ASSERT_TRUE(saved.Load());
        EXPECT_EQ((std::vector<int>{saved.ReadInteger("Communication", "BaudRate", -1),
                                    saved.ReadInteger("Communication", "ByteSize", -1),
                                    saved.ReadInteger("Communication", "StopBit", -1)}),
                  asShown)
            << "saved";
    }
}

} // namespace
} // namespace qv
