// A firmware write end to end over the network port: the engine drives a real
// TQVNET over loopback to the simulated board, whose data port reaches the
// simulated boot-loader printer; the program's port page identifies the
// printer before and after. The printer's flash must equal the file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/writer/comm_test.h"
#include "engine/writer/firm_writer.h"
#include "flashtool/core/comm_setup_page.h"
#include "platform/fake_host.h"
#include "platform/temp_dir.h"
#include "ports/qvnet.h"
#include "sim/bootloader/boot_printer.h"
#include "sim/bootloader/test_firmware.h"
#include "sim/netboard/net_board.h"
#include "sim/netboard/printer_bridge.h"

namespace {

// The engine's management calls on the network component.
class BoardControl : public qv::NetControl {
public:
    explicit BoardControl(qv::TQVNET& net) : net_(net) {}
    void SetAddress(const std::string& dotted) override { net_.IPAddress = dotted; }
    bool ZelpIsVix() override { return net_.ZelpIsVix(); }
    bool GetIFInfo(std::uint32_t& flag1) override
    {
        qv::TNetInfo info;
        const int r = net_.GetIFInfo(&info);
        flag1 = info.Flag1;
        return r == 1;
    }

private:
    qv::TQVNET& net_;
};

// Virtual time for the engine's long pauses, each costing a tenth of it for
// real, so the printer (on real time) keeps pace without a slow test.
struct ScaledHost : qv::FakeHost {
    ScaledHost()
    {
        onSleep = [](int ms) { std::this_thread::sleep_for(std::chrono::microseconds(std::max(1, ms) * 100)); };
    }
};

struct WriteCase {
    const char* name;
    std::string address;
    int resetMode;
    sim::BoardFamily family;
    std::string product; // wired: the SNMP description; second family: the model name
    std::array<std::uint8_t, 2> version1;
    int boardResets;
    const char* boardLabel;
    const char* revisionLabel;
};

// The program's switches as far as the restart reads them: the port page's labels.
class PageSwitches : public qv::FixedSwitches {
public:
    explicit PageSwitches(const qv::CommSetupPage& page) : page_(page) {}
    std::string BoardLabel() const override { return page_.Net.ProLabel; }
    std::string RevisionLabel() const override { return page_.Net.ZelpRevLabel; }

private:
    const qv::CommSetupPage& page_;
};

// The printer is identified through the port page, then the file is written
// as the last of a run that compares versions: the restart must reach the
// printer again, so the page holds the new version afterwards.
void WriteOverTheNetwork(const WriteCase& c)
{
    SCOPED_TRACE(c.name);
    sim::BootOptions options;
    options.restartMs = 200;
    sim::BootPrinter printer(options);
    sim::NetBoardConfig config;
    config.address = c.address;
    config.resetSilentMs = 200;
    config.family = c.family;
    config.version1 = c.version1;
    if (c.family == sim::BoardFamily::Wired)
        config.description = c.product;
    else
        config.model = c.product;
    sim::NetBoard board(config);
    sim::BridgeToBootPrinter(board, printer);
    std::string error;
    ASSERT_TRUE(board.Start(&error)) << error;

    sim::TestFirmware fw;
    fw.kind = 'M';
    fw.size = 0x12345;
    fw.headerId = options.identity.printerId;
    fw.version = "2.00";
    const qv::testing_support::TempDir folder;
    const std::string path = folder / "main.mot";
    ASSERT_TRUE(sim::WriteTestFirmware(path, fw, &error)) << error;

    ScaledHost host;
    qv::ScopedHost scoped(host);
    qv::TQVNET net;
    net.Settings.ZelpPort = board.ZelpPort();
    net.Settings.SnmpPort = board.SnmpPort();
    net.Settings.TcpPort = board.TcpPort();
    net.ReceiveBufferSize = 4092;
    BoardControl control(net);
    qv::TFirmWriter engine;
    engine.UseComponent(qv::Link::Network, &net);
    engine.SetNetControl(&control);
    qv::MainState state;
    state.Comm.IF = qv::kIfEthernet;
    in_addr a{};
    inet_pton(AF_INET, c.address.c_str(), &a);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&a.s_addr);
    state.Comm.IP = {b[0], b[1], b[2], b[3]};
    qv::CommSetupPage page(state, engine);
    PageSwitches switches(page);
    switches.resetMode = c.resetMode;
    switches.versionCheckPossible = true;
    engine.BindSwitches(&switches);
    int identifications = 0;
    engine.CommTestHook = [&](bool keep, bool full) {
        ++identifications;
        return qv::CommTest(engine, page, keep, full);
    };
    engine.SetInterfaceFlags = [&](std::uint32_t flags) { qv::SetInterfaceFlags(page.PrinterInfo, flags); };
    std::vector<int> statuses;
    engine.OnStatus = [&](int flag) { statuses.push_back(flag); };

    // The run's pre-write identification leaves the printer in write mode.
    ASSERT_EQ(qv::CommTest(engine, page, true, true), qv::kIdCommTestOk);
    EXPECT_EQ(page.Net.ProLabel, c.boardLabel);
    EXPECT_EQ(page.Net.ZelpRevLabel, c.revisionLabel);
    EXPECT_EQ(page.Net.SProductNameE, c.product);
    EXPECT_EQ(page.PrinterInfo.MainVersion, options.identity.mainVersion);
    const std::uint32_t before = page.PrinterInfo.InterfaceCode;
    EXPECT_NE(before, 0u);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.WriteFirmware(path, true), qv::kIdSuccess);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(statuses, std::vector<int>{1});
    EXPECT_EQ(board.Resets(), c.boardResets);
    EXPECT_GE(identifications, 1);
    // The printer identified after the restart runs the new firmware, and the
    // board reports the same interface as before the write.
    EXPECT_EQ(page.PrinterInfo.MainVersion, "2.00");
    EXPECT_EQ(page.PrinterInfo.InterfaceCode, before);
    board.Stop();
    EXPECT_GT(printer.LogOf(sim::Frame::BlockHeader).size(), 1u);
    EXPECT_EQ(printer.Flash().Bytes(), sim::TestFirmwareData(fw));
    EXPECT_FALSE(net.GetIsOpen());
}

} // namespace

TEST(NetworkWrite, MainFileWrittenAndPrinterIdentifiedAgain)
{
    const WriteCase cases[] = {
        // A wired board of unknown type: reset once to reconnect and once
        // after the printer left write mode again.
        {"exit path, wired LXX", "127.0.60.2", 1, sim::BoardFamily::Wired, "Orvex GQ-L40", {0, 0x10}, 2, "LXX", "RevD"},
        // A wired board of a known type (its software 1.20): reset once after the identification.
        {"exit path, wired L40",
         "127.0.63.2",
         1,
         sim::BoardFamily::Wired,
         "GQ-L40 board",
         {1, 0x05},
         1,
         "L40v120",
         "RevD"},
        // The exit waits for a W52 board; the printer is identified after the board's reset.
        {"exit path, second-family W52",
         "127.0.62.2",
         1,
         sim::BoardFamily::Second,
         "GQ-W52",
         {1, 0x05},
         1,
         "W52",
         "RevI"},
        // The board is reset over the management protocol and the printer identified again.
        {"reset path, wired L42",
         "127.0.61.2",
         2,
         sim::BoardFamily::Wired,
         "Orvex GQ-L42",
         {2, 0x00},
         1,
         "L42",
         "RevD"},
    };
    for (const auto& c : cases)
        WriteOverTheNetwork(c);
}
