// Unattended writes of the Romburn program, run as a child process, over the
// network port to a simulated board (in this process, on loopback) with the
// simulated boot-loader printer behind it. The board's family, product and
// versions choose the pre-write check's and the restart's branches; every
// case must end with the printer identified again and the run's exit 0.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "flashtool/tests/romburn_folder.h"
#include "sim/bootloader/boot_printer.h"
#include "sim/bootloader/test_firmware.h"
#include "sim/netboard/discovery_flood.h"
#include "sim/netboard/net_board.h"
#include "sim/netboard/printer_bridge.h"

namespace qv {
namespace {

using testing_support::Child;
using testing_support::ReadAll;
using testing_support::RomburnFolder;
namespace fs = std::filesystem;

struct BoardCase {
    const char* name;
    std::string address;
    sim::BoardFamily family;
    std::string product; // wired: the SNMP description; second family: the model name
    std::array<std::uint8_t, 2> version1;
    std::array<std::uint8_t, 2> version2;
    std::string interfaceText;  // the history's interface field
    std::string community = {}; // the board's SNMP read community, given to Romburn; empty: the default
    int resetSilentMs = 1500;   // how long the board is gone after a reset
};

class RomburnNetwork : public RomburnFolder {
protected:
    ~RomburnNetwork() override
    {
        if (board_)
            board_->Stop();
    }

    void StartBoard(const BoardCase& c)
    {
        // The board's and printer's own restart times, as the simulator runs them.
        sim::BootOptions options;
        printer_ = std::make_unique<sim::BootPrinter>(options);
        sim::NetBoardConfig config;
        config.address = c.address;
        config.family = c.family;
        if (c.family == sim::BoardFamily::Wired)
            config.description = c.product;
        else
            config.model = c.product;
        config.version1 = c.version1;
        config.version2 = c.version2;
        config.resetSilentMs = c.resetSilentMs;
        if (!c.community.empty())
            config.community = c.community;
        community_ = c.community;
        board_ = std::make_unique<sim::NetBoard>(config);
        sim::BridgeToBootPrinter(*board_, *printer_);
        std::string error;
        ASSERT_TRUE(board_->Start(&error)) << error;
    }

    std::vector<std::string> Env() const override
    {
        std::vector<std::string> env = RomburnFolder::Env();
        env.push_back("QV_NET_TCP_PORT=" + std::to_string(board_->TcpPort()));
        env.push_back("QV_NET_ZELP_PORT=" + std::to_string(board_->ZelpPort()));
        env.push_back("QV_NET_SNMP_PORT=" + std::to_string(board_->SnmpPort()));
        if (!community_.empty())
            env.push_back("QV_NET_SNMP_COMMUNITY=" + community_);
        return env;
    }

    std::string Firmware(const std::string& version)
    {
        sim::TestFirmware fw;
        fw.kind = 'M';
        fw.version = version;
        fw.verId = 3;
        fw.programId = 3;
        fw.size = 0x3000;
        fw_ = fw;
        const std::string path = dir_ / "main.mot";
        std::string error;
        EXPECT_TRUE(sim::WriteTestFirmware(path, fw, &error)) << error;
        return path;
    }

    // History lines with their two date fields replaced by "<date>".
    std::vector<std::string> History() const
    {
        const std::string text = ReadAll(dir_ / "Romburn.csv");
        static const std::regex dated(R"(^((?:[^,]*,){5})[^,]*,[^,]*,(.*)$)");
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find("\r\n", at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            std::smatch m;
            lines.push_back(std::regex_match(line, m, dated) ? m[1].str() + "<date>,<date>," + m[2].str() : line);
            if (end == std::string::npos)
                break;
            at = end + 2;
        }
        return lines;
    }

    // The write of one file and what it must leave; `took`: how long the run
    // took. `flood`: a peer on the board's network sends Romburn's management
    // client discovery replies from many senders for the whole run.
    void WriteAndCheck(const BoardCase& c, bool flood = false, std::chrono::steady_clock::duration* took = nullptr)
    {
        StartBoard(c);
        const std::string file = Firmware("2.00");
        sim::DiscoveryFlood flooding([this] { return board_->LastClient(); });
        if (flood) {
            std::string error;
            EXPECT_TRUE(flooding.Start(&error)) << error;
        }
        Child child;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(Start(child, {"-e", c.address, file}));
        const int rc = child.Wait(std::chrono::seconds(150));
        if (took)
            *took = std::chrono::steady_clock::now() - start;
        flooding.Stop();
        if (flood) {
            EXPECT_GT(flooding.Sent(), 10000u) << "the flood never reached the program";
        }
        board_->Stop();
        const std::string said = Said();
        EXPECT_EQ(rc, 0) << said;
        EXPECT_EQ(History(),
                  (std::vector<std::string>{"1,QV-T100,S0000001,main.mot," + c.address
                                            + ",<date>,<date>,3,1.00,3,B1.00,16," + c.interfaceText + ","}))
            << said;
        EXPECT_EQ(said.find("turn off this printer"), std::string::npos) << said;
        EXPECT_EQ(said.find("not successful"), std::string::npos) << said;
        EXPECT_EQ(printer_->Flash().Bytes(), sim::TestFirmwareData(fw_));
        EXPECT_EQ(printer_->Identity().mainVersion, "2.00");

        // After the write-mode exit that ended the transfer, the printer was
        // asked its version again, in normal mode, running the new firmware.
        const auto& log = printer_->Log();
        std::size_t lastBlock = 0;
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].frame == sim::Frame::BlockHeader)
                lastBlock = i;
        ASSERT_GT(lastBlock, 0u);
        std::size_t exit = lastBlock;
        while (exit < log.size() && log[exit].frame != sim::Frame::WriteModeExit)
            ++exit;
        ASSERT_LT(exit, log.size()) << "no write-mode exit after the transfer";
        bool asked = false;
        for (std::size_t i = exit + 1; i < log.size(); ++i)
            asked = asked || (log[i].frame == sim::Frame::Identify && log[i].param == 'A' && !log[i].inWriteMode);
        EXPECT_TRUE(asked) << "the printer was not identified again after the restart";
        if (::testing::Test::HasFailure()) {
            std::string frames;
            for (const auto& f : log)
                frames += std::to_string(f.atMs) + " " + sim::FrameName(f.frame) + " " + std::to_string(f.param)
                    + (f.inWriteMode ? " (write mode)\n" : "\n");
            ADD_FAILURE() << "the printer's log:\n" << frames;
        }
    }

    std::unique_ptr<sim::BootPrinter> printer_;
    std::unique_ptr<sim::NetBoard> board_;
    std::string community_;
    sim::TestFirmware fw_;
};

// A wired board of unknown type ("LXX", revision "RevD") named as the product
// whose old software (1.05) makes the pre-write check ask before the write.
TEST_F(RomburnNetwork, WiredBoardWriteIdentifiesThePrinterAgain)
{
    WriteAndCheck(
        {"wired", "127.0.72.2", sim::BoardFamily::Wired, "Orvex GQ-L40", {0, 0x10}, {1, 0x05}, "Orvex GQ-L40 Ver1.05"});
}

// The simulated board as it starts by default: a wired "L40v120" board.
TEST_F(RomburnNetwork, DefaultSimulatedBoardWriteIdentifiesThePrinterAgain)
{
    WriteAndCheck({"default",
                   "127.0.76.2",
                   sim::BoardFamily::Wired,
                   "GQ-L40 board",
                   {1, 0x05},
                   {1, 0x20},
                   "GQ-L40 board Ver1.20"});
}

// A board whose SNMP agent answers another read community, longer than the
// default: without it the description (and so the history's product) stays empty.
TEST_F(RomburnNetwork, ReadCommunityFromTheEnvironmentReachesTheDescription)
{
    WriteAndCheck({"community",
                   "127.0.77.2",
                   sim::BoardFamily::Wired,
                   "GQ-L40 board",
                   {1, 0x05},
                   {1, 0x20},
                   "GQ-L40 board Ver1.20",
                   "bench-floor-7"});
}

// A second-family board "W52" (revision "RevI"): the write-mode exit waits
// for the board, and the printer is identified after the board's reset.
TEST_F(RomburnNetwork, SecondFamilyBoardWriteIdentifiesThePrinterAgain)
{
    WriteAndCheck(
        {"second family", "127.0.73.2", sim::BoardFamily::Second, "GQ-W52", {1, 0x05}, {1, 0x20}, "GQ-W52 Ver1.20"});
}

// A peer on the board's network floods Romburn's management client with
// discovery replies from ever new senders for the whole run. An -e run asks
// for no discovery: the flood changes nothing, and every management wait
// still ends within its 4 s, so the run takes about its quiet time (the
// margin allows for a busy machine, far below a run held up by the flood).
TEST_F(RomburnNetwork, FloodOfDiscoveryRepliesLeavesTheRunItsTime)
{
    std::chrono::steady_clock::duration quiet{}, flooded{};
    WriteAndCheck(
        {"quiet", "127.0.79.2", sim::BoardFamily::Wired, "GQ-L40 board", {1, 0x05}, {1, 0x20}, "GQ-L40 board Ver1.20"},
        false, &quiet);
    fs::remove(dir_ / "Romburn.csv");
    WriteAndCheck({"flooded",
                   "127.0.79.3",
                   sim::BoardFamily::Wired,
                   "GQ-L40 board",
                   {1, 0x05},
                   {1, 0x20},
                   "GQ-L40 board Ver1.20"},
                  true, &flooded);
    EXPECT_LT(flooded, quiet + std::chrono::seconds(30))
        << std::chrono::duration_cast<std::chrono::seconds>(quiet).count() << " s quiet, "
        << std::chrono::duration_cast<std::chrono::seconds>(flooded).count() << " s flooded";
}

// A board that does not come back after its reset at the end of the write:
// unless the printer was asked after its restart before that reset (RevD),
// nothing identified it since the write, and the versions from before the
// write must not judge it, least of all as a success.
TEST_F(RomburnNetwork, BoardThatStaysSilentAfterItsResetLeavesThePrinterUnknown)
{
    const std::string noAnswer = "Romburn: failed: the printer did not answer after its restart, so the versions "
                                 "written could not be checked. (result 90, exit code 90)";
    const struct {
        const char* name;
        BoardCase board;
        std::string version;  // the file's; the printer runs 1.00
        bool versionComp;     // all files rewritten (a settings file start), else an option start
        int exit;
        std::string outcome;  // the last line
    } rows[] = {
        {"second family, newer file",
         {"second", "127.0.78.2", sim::BoardFamily::Second, "GQ-W52", {1, 0x05}, {1, 0x20}, "", {}, 3600000},
         "2.00", false, 90, noAnswer},
        {"second family, the printer's own version rewritten",
         {"second", "127.0.78.3", sim::BoardFamily::Second, "GQ-W52", {1, 0x05}, {1, 0x20}, "", {}, 3600000},
         "1.00", true, 90, noAnswer},
        {"wired RevD board, asked before its reset",
         {"wired", "127.0.78.4", sim::BoardFamily::Wired, "GQ-L40 board", {1, 0x05}, {1, 0x20}, "", {}, 3600000},
         "2.00", false, 0, "Romburn: done: Rewriting of all files was successful. (exit code 0)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartBoard(row.board);
        const std::string file = Firmware(row.version);
        std::vector<std::string> args{"-e", row.board.address, file};
        if (row.versionComp) {
            int ip[4] = {};
            std::sscanf(row.board.address.c_str(), "%d.%d.%d.%d", &ip[0], &ip[1], &ip[2], &ip[3]);
            std::string ini = "[Application]\r\nAutoWrite=1\r\nVersionComp=1\r\n[Communication]\r\nIF=3\r\n";
            for (int i = 0; i < 4; ++i)
                ini += "IP" + std::to_string(i + 1) + "=" + std::to_string(ip[i]) + "\r\n";
            ini += "[File]\r\nSheet=1\r\nFile0=" + file + "\r\n";
            args = {dir_.Write("net.ini", ini)};
        }
        Child child;
        ASSERT_TRUE(Start(child, args));
        EXPECT_EQ(child.Wait(std::chrono::seconds(240)), row.exit) << Said();
        EXPECT_EQ(LastLine(), row.outcome) << Said();
        EXPECT_GE(board_->Resets(), 1);
        // The file was written; only its check could not be made.
        EXPECT_EQ(board_->Locked([this] { return printer_->Flash().Bytes(); }), sim::TestFirmwareData(fw_));
        board_->Stop();
        board_.reset();
        fs::remove(dir_ / "Romburn.csv");
    }
}

} // namespace
} // namespace qv
