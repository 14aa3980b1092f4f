// The port page over the program's own port components: the Find buttons
// against a port-map folder and simulated network boards, the page's record
// following its controls, and the address rule refusing test and print.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/writer/firm_writer.h"
#include "engine/writer/tests/warp_host.h"
#include "flashtool/core/comm_setup_page.h"
#include "flashtool/core/script_tree.h"
#include "platform/host.h"
#include "platform/pty_pair.h"
#include "platform/scoped_port_map.h"
#include "ports/qvnet.h"
#include "sim/bootloader/pty_printer.h"
#include "sim/netboard/discovery_flood.h"
#include "sim/netboard/net_board.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing_support::PtyPair;
using testing_support::ScopedPortMap;

TEST(CommSetupPageFind, ComFindListsTheMappedPortsThatExist)
{
    ScopedPortMap ports;
    PtyPair com3, com7, com12;
    ASSERT_TRUE(com3.Ok() && com7.Ok() && com12.Ok());
    for (int n = 1; n <= 12; ++n)
        fs::create_symlink(ports.Dir() / "absent", ports.Dir() / ("COM" + std::to_string(n)));
    for (auto [n, pty] : {std::pair{3, &com3}, {7, &com7}, {12, &com12}}) {
        fs::remove(ports.Dir() / ("COM" + std::to_string(n)));
        fs::create_symlink(pty->SlavePath(), ports.Dir() / ("COM" + std::to_string(n)));
    }

    MainState state;
    TFirmWriter engine;
    CommSetupPage page(state, engine);
    int changes = 0;
    page.OnChanged = [&] { ++changes; };
    state.Comm.COMPort = 6;
    page.COMFindClick();
    const auto& items = page.Controls.ComItems;
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 3),
              (std::vector<std::string>{"COM3", "COM7", "COM12"}));
    EXPECT_EQ(page.Controls.ComIndex, 1) << "the record's port stays selected";
    EXPECT_TRUE(page.FindButtonsEnabled && page.TestButtonEnabled && page.SendButtonEnabled);
    EXPECT_GT(changes, 0);

    // A record naming COM12 is shown on it and read back unchanged.
    state.Comm.COMPort = 11;
    page.ShowCommSettings(state.Comm);
    EXPECT_EQ(items[static_cast<std::size_t>(page.Controls.ComIndex)], "COM12");
    EXPECT_EQ(page.GetCommSettings().COMPort, 11);
}

TEST(CommSetupPageFind, LptAndUsbFindLeaveTheirDefaultItemWhenNothingIsPresent)
{
    ScopedPortMap ports;
    for (const char* name : {"LPT1", "LPT2", "LPT3", "LPT4", "QVUSB000"})
        fs::create_symlink(ports.Dir() / "absent", ports.Dir() / name);
    MainState state;
    TFirmWriter engine;
    CommSetupPage page(state, engine);
    page.Controls.LptItems = {"LPT2"};
    page.LPTFindClick();
    EXPECT_EQ(page.Controls.LptItems, std::vector<std::string>{"LPT1"});
    page.USBFindClick();
    EXPECT_EQ(page.Controls.UsbItems, std::vector<std::string>{"QVUSB000"});
}

TEST(CommSetupPageFind, NetFindListsTwoBoardsAndTakesTheFirstAddress)
{
    sim::NetBoardConfig a;
    a.address = "127.0.74.2";
    a.broadcastAddress = "127.255.255.255";
    sim::NetBoard first(a);
    std::string error;
    ASSERT_TRUE(first.Start(&error)) << error;
    sim::NetBoardConfig b = a;
    b.address = "127.0.74.3";
    b.family = sim::BoardFamily::Second;
    b.zelpPort = first.ZelpPort();
    sim::NetBoard second(b);
    ASSERT_TRUE(second.Start(&error)) << error;

    MainState state;
    TFirmWriter engine;
    auto* net = dynamic_cast<TQVNET*>(engine.Component(Link::Network));
    ASSERT_NE(net, nullptr);
    net->Settings.BroadcastAddress = "127.255.255.255";
    net->Settings.ZelpPort = first.ZelpPort();
    CommSetupPage page(state, engine);
    page.ShowCommSettings(state.Comm);
    page.Controls.Sheet = kIfEthernet;
    page.NextButtonEnabled = true;

    // Before the search, a peer floods the page's network component with
    // discovery replies from many senders: they answer nothing it asked, and
    // the search still lists the two boards and nothing else.
    net->IPAddress = a.address;
    ASSERT_TRUE(net->ZelpIsVix()); // the board learns where the component listens
    {
        sim::DiscoveryFlood flood([&] { return first.LastClient(); });
        ASSERT_TRUE(flood.Start(&error)) << error;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (flood.Sent() < 20000 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(flood.Sent(), 20000u);
    }
    // The board's answer queues behind what the flood left in the socket.
    ASSERT_TRUE(net->ZelpIsVix());

    // The page waits 1.5 s for the answers; under load one round may miss one.
    for (int round = 0; round < 5; ++round) {
        page.NETFindClick();
        const auto& items = page.Controls.NetItems;
        if (std::find(items.begin(), items.end(), "127.0.74.2") != items.end()
            && std::find(items.begin(), items.end(), "127.0.74.3") != items.end())
            break;
    }
    const auto& items = page.Controls.NetItems;
    EXPECT_EQ(items, (std::vector<std::string>{"127.0.74.2", "127.0.74.3"}));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(page.Controls.NetIndex, 0);

    // The first address went into the fields and the record; the
    // identification was reset.
    const std::string& chosen = items.front();
    EXPECT_EQ(page.Controls.Edits[0] + "." + page.Controls.Edits[1] + "." + page.Controls.Edits[2] + "."
                  + page.Controls.Edits[3],
              chosen);
    EXPECT_EQ(state.Comm.IF, kIfEthernet);
    EXPECT_EQ(std::to_string(state.Comm.IP[0]) + "." + std::to_string(state.Comm.IP[1]) + "."
                  + std::to_string(state.Comm.IP[2]) + "." + std::to_string(state.Comm.IP[3]),
              chosen);
    EXPECT_FALSE(page.NextButtonEnabled);
}

TEST(CommSetupPageRecord, ControlsAreNotTakenBeforeARecordWasShown)
{
    MainState state;
    state.Comm.COMPort = 5;
    state.Comm.BaudRate = 12;
    TFirmWriter engine;
    CommSetupPage page(state, engine);
    page.UpdateCommSettings();
    EXPECT_EQ(state.Comm.COMPort, 5);
    EXPECT_EQ(state.Comm.BaudRate, 12);

    page.ShowCommSettings(state.Comm);
    page.Controls.SpeedIndex = 3;
    page.ComboBoxChange();
    EXPECT_EQ(state.Comm.BaudRate, 6);
    EXPECT_EQ(state.Comm.COMPort, 5);
}

TEST(CommSetupPageRecord, AnInvalidAddressBlocksTestAndPrint)
{
    MainState state;
    state.Comm.IF = kIfEthernet;
    state.Comm.IP = {127, 0, 75, 2};
    TFirmWriter engine;
    CommSetupPage page(state, engine);
    page.ShowCommSettings(state.Comm);
    page.Controls.Edits[3] = "300";
    page.ComboBoxChange();
    EXPECT_TRUE(page.AddressFieldInvalid(3));
    EXPECT_FALSE(page.AddressFieldInvalid(0));
    EXPECT_FALSE(page.PortSettingsUsable());
    EXPECT_FALSE(page.TestButtonUsable());
    EXPECT_FALSE(page.SendButtonUsable());
    EXPECT_EQ(state.Comm.IP, (std::array<std::uint8_t, 4>{127, 0, 75, 2}));
    EXPECT_EQ(page.TestButtonClick(), kIdPortNotOpened);

    // The same fields do not matter on another sheet.
    page.Controls.Sheet = kIfSerial;
    EXPECT_TRUE(page.PortSettingsUsable());
}

// The test button over a pseudo-terminal to the simulated printer: the page
// passes what it learned to the set-up tree, and shows the result's box.
TEST(CommSetupPageTest, TestButtonFillsTheTreesPrinterAndPortNodes)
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
    TFirmWriter engine;
    CommSetupPage page(state, engine);
    ScriptTree tree;
    page.OnPrinterInfo = [&](const TQVIDFile& q) { tree.SetPrinterNode(q); };
    page.OnCommSettings = [&](const TCommFile& c) { tree.SetCommNode(c); };
    std::vector<bool> busy;
    page.OnBusy = [&](bool on) { busy.push_back(on); };
    page.ShowCommSettings(state.Comm);

    EXPECT_EQ(page.TestButtonClick(), kIdCommTestOk);
    printer.Stop();
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_TRUE(page.NextButtonEnabled);
    EXPECT_EQ(page.PrinterInfo.ModelName, "QV-T100");
    EXPECT_EQ(tree.PrinterNode()->Text, "QV-T100");
    ASSERT_EQ(tree.PrinterNode()->Children.size(), 2u);
    const TreeNode& versions = *tree.PrinterNode()->Children[0];
    ASSERT_EQ(versions.Children.size(), 2u);
    EXPECT_EQ(versions.Children[0]->Text, "1.00");
    EXPECT_EQ(versions.Children[1]->Text, "B1.00");
    EXPECT_EQ(tree.PrinterNode()->Children[1]->Children.at(0)->Text, "Printer ID : 20h");
    ASSERT_NE(tree.CommNode(), nullptr);
    EXPECT_EQ(tree.CommNode()->Text, "Serial Port");
    EXPECT_EQ(tree.CommNode()->Children.at(0)->Text, "COM2");
    EXPECT_EQ(tree.CommNode()->Children.at(1)->Text, "9600 bps");
}

} // namespace
} // namespace qv
