// A firmware write end to end over the network port: the engine drives a real
// TQVNET over loopback to the simulated board, whose data port reaches the
// simulated boot-loader printer; the printer's flash must equal the file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "boot_printer.h"
#include "fake_host.h"
#include "firm_writer.h"
#include "net_board.h"
#include "printer_bridge.h"
#include "qvnet.h"
#include "temp_dir.h"
#include "test_firmware.h"

namespace {

// The engine's management calls on the network component.
class NetControl : public qv::TNetControl {
public:
    explicit NetControl(qv::TQVNET& net) : net_(net) {}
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
    bool versionCheck;
    int minConnections; // the write's connection and the reconnections after it
    int boardResets;
};

void WriteOverTheNetwork(const WriteCase& c)
{
    SCOPED_TRACE(c.name);
    sim::BootOptions options;
    options.restartMs = 200;
    sim::BootPrinter printer(options);
    sim::NetBoardConfig config;
    config.address = c.address;
    config.resetSilentMs = 200;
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
    NetControl control(net);
    qv::TFixedSwitches switches;
    switches.resetMode = c.resetMode;
    switches.versionCheckPossible = c.versionCheck;
    qv::TFirmWriter engine;
    engine.UseComponent(qv::Link::Network, &net);
    engine.SetNetControl(&control);
    engine.BindSwitches(&switches);
    int identifications = 0;
    engine.CommTestHook = [&](bool, bool) {
        ++identifications;
        return 101;
    };
    std::vector<int> statuses;
    engine.OnStatus = [&](int flag) { statuses.push_back(flag); };
    qv::TCommFile settings;
    settings.IF = qv::kIfEthernet;
    in_addr a{};
    inet_pton(AF_INET, c.address.c_str(), &a);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&a.s_addr);
    settings.IP = {b[0], b[1], b[2], b[3]};
    engine.SetCommSettings(settings);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.WriteFirmware(path, true), qv::kIdSuccess);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(statuses, std::vector<int>{1});
    EXPECT_GE(board.Connections(), c.minConnections);
    EXPECT_EQ(board.Resets(), c.boardResets);
    EXPECT_EQ(identifications, c.versionCheck ? 1 : 0);
    board.Stop();
    EXPECT_TRUE(printer.TransferEnded());
    EXPECT_GT(printer.LogOf(sim::Frame::BlockHeader).size(), 1u);
    EXPECT_EQ(printer.Flash().Bytes(), sim::TestFirmwareData(fw));
    EXPECT_FALSE(net.GetIsOpen());
}

} // namespace

TEST(NetworkWrite, MainFileWrittenOverTheNetworkPort)
{
    const WriteCase cases[] = {
        // Write-mode exit, then the printer is reached again over a new connection.
        {"exit path", "127.0.60.2", 1, false, 2, 0},
        // The board is reset over the management protocol and the printer identified again.
        {"reset path", "127.0.61.2", 2, true, 2, 1},
    };
    for (const auto& c : cases)
        WriteOverTheNetwork(c);
}
