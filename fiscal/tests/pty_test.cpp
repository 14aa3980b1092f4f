// The client on its real serial path (port map, serial line) against the
// simulated fiscal printer on a pseudo-terminal, in real time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "fiscal/core/fiscal_frame.h"
#include "fiscal/core/orvex_printer.h"
#include "fiscal/core/status_texts.h"
#include "platform/host.h"
#include "platform/link_lock.h"
#include "platform/scoped_port_map.h"
#include "sim/fiscal/fiscal_pty.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

class FiscalOnPty : public ::testing::Test {
protected:
    void TearDown() override
    {
        printer_.reset();
        if (pty_)
            pty_->Stop();
    }

    // Starts the simulated unit on a pty mapped as COM7 and a client for it.
    kv::TOrvexPrinter& Start(const sim::FiscalState& state = {})
    {
        sim_.SetState(state);
        pty_ = std::make_unique<sim::FiscalPty>(sim_);
        std::string error;
        EXPECT_TRUE(pty_->Start(&error)) << error;
        map_.Link("COM7", pty_->SlavePath());
        printer_ = std::make_unique<kv::TOrvexPrinter>();
        printer_->SelectComPort(7);
        printer_->Dump().SetPath((dir_ / "PRN_DUMP.TXT").string());
        return *printer_;
    }

    static sim::FiscalState Serialised()
    {
        sim::FiscalState s;
        s.serial = "KJ12345678";
        s.fiscalMemoryState = 0;
        s.ejState = 0;
        s.ejNumber = 3;
        s.ejFillPercent = 42;
        s.trainingMode = true;
        s.drawerOpen = true;
        s.dayFlag = true;
        s.printerState = 3;
        s.clock = "0502261430";
        s.header[0] = "\x9E"
                      "EKERC\x98 A.\x9E."
            + std::string(28, ' '); // ŞEKERCİ A.Ş.
        s.header[1] = std::string(40, '*');
        s.headerAttr = {4, 2, 3, 0, 0, 0};
        s.vat = {0, 100, 800, 1800, 9999, 9999};
        return s;
    }

    std::string Dump() const
    {
        std::ifstream in(dir_ / "PRN_DUMP.TXT", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The dump's lines of one direction ('W', 'R' or 'D'), in order.
    std::vector<std::string> DumpLines(char direction) const
    {
        std::vector<std::string> lines;
        const std::string dump = Dump();
        for (std::size_t at = 0; at < dump.size();) {
            const std::size_t end = std::min(dump.find("\r\n", at), dump.size());
            if (dump[at] == direction)
                lines.push_back(dump.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }

    void ExpectNoViolations() const
    {
        auto v = sim_.Violations();
        std::string all;
        for (const auto& t : v)
            all += t + "\n";
        EXPECT_TRUE(v.empty()) << all;
    }

    qv::testing_support::ScopedPortMap map_;
    const fs::path dir_ = map_.Dir();
    sim::FiscalPrinter sim_;
    std::unique_ptr<sim::FiscalPty> pty_;
    std::unique_ptr<kv::TOrvexPrinter> printer_;
};

TEST_F(FiscalOnPty, ReadAllInfoOfAFreshUnit)
{
    auto& p = Start();
    ASSERT_EQ(p.ReadAllInfo(), 0) << p.GetLastErrorText();
    EXPECT_TRUE(p.Fiscal.StatusValid);
    EXPECT_TRUE(p.Fiscal.FiscalSerial.empty());
    EXPECT_EQ(p.FiscalMemoryState, 4);
    EXPECT_EQ(p.EJState, 2);
    EXPECT_EQ(p.PrinterState, 0);
    EXPECT_EQ(p.SoftwareVersion, "R1.07");
    EXPECT_EQ(p.BoardVersion, "B304");
    EXPECT_FALSE(p.Fiscal.DrawerOpen);
    EXPECT_FALSE(p.Fiscal.TrainingMode);
    EXPECT_FALSE(p.Fiscal.FiscalDayStarted);
    EXPECT_EQ(p.Fiscal.HeaderRead[0].Text, std::string(40, ' '));
    EXPECT_EQ(p.Fiscal.VatRead, (std::array<std::int32_t, 10>{18, 8, 1, 0, 99, 99, 99, 99, 99, 99}));
    EXPECT_EQ(p.ReadEJInfo(), 0);
    EXPECT_EQ(p.EJInfoState, 2);
    p.ClosePrinterPort();
    // Every exchange is in the dump.
    std::string dump = Dump();
    EXPECT_NE(dump.find("\\x0201E10740167\\x03"), std::string::npos);
    ExpectNoViolations();
}

TEST_F(FiscalOnPty, ReadAllInfoOfASerialisedUnit)
{
    auto& p = Start(Serialised());
    ASSERT_EQ(p.ReadAllInfo(), 0) << p.GetLastErrorText();
    EXPECT_EQ(p.Fiscal.FiscalSerial, "KJ12345678");
    EXPECT_EQ(p.FiscalMemoryState, 0);
    EXPECT_EQ(p.GetFiscalMemoryStatusText(), "Mali bellek çalışır durumda. (0)");
    EXPECT_EQ(p.EJState, 0);
    EXPECT_EQ(p.PrinterState, 3);
    EXPECT_EQ(p.GetPrinterStatusText(), "Kağıt bitmiş. (3)");
    EXPECT_TRUE(p.Fiscal.DrawerOpen);
    EXPECT_TRUE(p.Fiscal.TrainingMode);
    EXPECT_TRUE(p.Fiscal.FiscalDayStarted);
    EXPECT_EQ(p.Fiscal.HeaderRead[0].Text, "ŞEKERCİ A.Ş." + std::string(28, ' '));
    EXPECT_TRUE(p.Fiscal.HeaderRead[0].AttrCV && p.Fiscal.HeaderRead[0].AttrCY);
    EXPECT_FALSE(p.Fiscal.HeaderRead[0].AttrCG);
    EXPECT_TRUE(p.Fiscal.HeaderRead[1].AttrCV);
    EXPECT_TRUE(p.Fiscal.HeaderRead[2].AttrCY);
    EXPECT_EQ(p.Fiscal.VatRead, (std::array<std::int32_t, 10>{0, 1, 8, 18, 99, 99, 99, 99, 99, 99}));
    kv::FiscalDateTime d;
    ASSERT_EQ(p.GetDateTime(d), 0);
    EXPECT_EQ(d.Day, 5);
    EXPECT_EQ(d.Month, 2);
    EXPECT_EQ(d.Year, 2026);
    EXPECT_EQ(d.Hour, 14);
    EXPECT_EQ(d.Minute, 30);
    ASSERT_EQ(p.ReadEJInfo(), 0);
    EXPECT_EQ(p.EJInfoState, 0);
    EXPECT_EQ(p.EJFillPercent, 42);
    EXPECT_EQ(p.EJNumber, 3);
    EXPECT_EQ(p.EJSizeMB, 32);
    p.ClosePrinterPort();
    ExpectNoViolations();
}

TEST_F(FiscalOnPty, WriteCommandsChangeTheUnit)
{
    auto& p = Start();
    ASSERT_EQ(p.SetDateTime("1712260415"), 0) << p.GetLastErrorText();
    ASSERT_EQ(p.SetFiscalSerial("KL00000042"), 0);
    ASSERT_EQ(p.FormatEJ(), 0);
    p.Fiscal.HeaderToWrite[1].Text = "******** VESK - SERİ NO AYARLAMA *******";
    p.Fiscal.HeaderToWrite[4].Text = "************** EĞİTİM MODU *************";
    ASSERT_EQ(p.WriteHeader(), 0);
    p.Fiscal.VatToWrite = {0, 1, 8, 18, 99, 99};
    ASSERT_EQ(p.WriteVatRates(), 0);
    ASSERT_EQ(p.SetTrainingMode(true), 0);
    ASSERT_EQ(p.OpenDrawer(), 0);
    ASSERT_EQ(p.PrintEJReport(), 0);

    sim::FiscalState s = sim_.State();
    EXPECT_EQ(s.clock, "1712260415");
    EXPECT_EQ(s.serial, "KL00000042");
    EXPECT_EQ(s.fiscalMemoryState, 0);
    EXPECT_EQ(s.ejState, 0);
    EXPECT_EQ(s.ejNumber, 1);
    EXPECT_EQ(s.header[1], "******** VESK - SER\x98 NO AYARLAMA *******");
    EXPECT_EQ(s.header[4], "************** E\xA6\x98T\x98M MODU *************");
    EXPECT_EQ(s.headerCommits, 1);
    EXPECT_EQ(s.vat, (std::array<int, 6>{0, 100, 800, 1800, 9999, 9999}));
    EXPECT_EQ(s.vatCommits, 1);
    EXPECT_TRUE(s.trainingMode);
    EXPECT_TRUE(s.drawerOpen);
    EXPECT_EQ(s.reportsPrinted, 1);

    // And the client reads it all back.
    ASSERT_EQ(p.ReadAllInfo(), 0);
    EXPECT_EQ(p.Fiscal.FiscalSerial, "KL00000042");
    EXPECT_EQ(p.Fiscal.HeaderRead[4].Text, "************** EĞİTİM MODU *************");
    EXPECT_TRUE(p.Fiscal.TrainingMode);
    ASSERT_EQ(p.SetTrainingMode(false), 0);
    EXPECT_FALSE(sim_.State().trainingMode);
    p.ClosePrinterPort();
    ExpectNoViolations();
}

TEST_F(FiscalOnPty, LogoDownloadAndPrint)
{
    auto& p = Start();
    // The shipped layout: ESC @, ESC = 1, FS q 1, width 64, height 6, 3072 bytes of image.
    std::string logo = "\x1B\x40\x1B\x3D\x01\x1C\x71\x01\x40\x00\x06\x00"s;
    for (int i = 0; i < 3072; ++i)
        logo += static_cast<char>((i / 64) % 2 ? 0xAA : 0x55);
    ASSERT_EQ(logo.size(), 3084u);
    fs::path file = dir_ / "TestLogo.tlg";
    std::ofstream(file, std::ios::binary) << logo;

    ASSERT_EQ(p.DownloadLogo(file.string(), true), 0) << p.GetLastErrorText();
    ASSERT_EQ(p.EndLogoTest(), 0);
    p.ClosePrinterPort();
    sim::FiscalState s = sim_.State();
    EXPECT_EQ(std::string(s.logo.begin(), s.logo.end()), logo);
    EXPECT_EQ(s.logoDownloads, 1);
    EXPECT_EQ(s.logoPrints, 1);
    EXPECT_EQ(s.logoTestFlag, 0);
    EXPECT_NE(Dump().find("109901003084"
                          "00000"),
              std::string::npos);
    EXPECT_NE(Dump().find("10990100000700000"), std::string::npos);
    ExpectNoViolations();
}

TEST_F(FiscalOnPty, SplitReplyAndNoiseBeforeAFrame)
{
    auto& p = Start(Serialised());
    sim_.AddFault({"321701", sim::FaultKind::Split, 150, 1});
    sim_.AddFault({"421401", sim::FaultKind::Noise, 0, 1});
    ASSERT_EQ(p.ReadStatus(), 0) << p.GetLastErrorText();
    EXPECT_EQ(p.Fiscal.FiscalSerial, "KJ12345678");
    EXPECT_TRUE(p.Fiscal.TrainingMode);
    p.ClosePrinterPort();
    ExpectNoViolations();
}

TEST_F(FiscalOnPty, LateAnswerBeforeEachReplyIsPassedOver)
{
    auto& p = Start(Serialised());
    sim_.SetLateFrames(60);
    ASSERT_EQ(p.ReadAllInfo(), 0) << p.GetLastErrorText();
    EXPECT_EQ(p.SoftwareVersion, "R1.07");
    EXPECT_EQ(p.Fiscal.FiscalSerial, "KJ12345678");
    EXPECT_EQ(p.PrinterState, 3);
    EXPECT_TRUE(p.Fiscal.TrainingMode);
    EXPECT_TRUE(p.Fiscal.FiscalDayStarted);
    EXPECT_EQ(p.Fiscal.HeaderRead[0].Text, "ŞEKERCİ A.Ş." + std::string(28, ' '));
    EXPECT_EQ(p.Fiscal.HeaderRead[1].Text, std::string(40, '*'));
    EXPECT_TRUE(p.Fiscal.HeaderRead[2].AttrCY);
    EXPECT_EQ(p.Fiscal.VatRead, (std::array<std::int32_t, 10>{0, 1, 8, 18, 99, 99, 99, 99, 99, 99}));
    kv::FiscalDateTime d;
    ASSERT_EQ(p.GetDateTime(d), 0) << p.GetLastErrorText();
    EXPECT_EQ(d.Day, 5);
    EXPECT_EQ(d.Minute, 30);
    ASSERT_EQ(p.ReadEJInfo(), 0) << p.GetLastErrorText();
    EXPECT_EQ(p.EJFillPercent, 42);
    // A late answer and no reply of its own: the time-out, not the late answer.
    sim_.AddFault({"421401", sim::FaultKind::NoReply, 0, 1});
    EXPECT_EQ(p.ReadStatus(), -6);
    EXPECT_FALSE(p.Fiscal.StatusValid);
    p.ClosePrinterPort();
    EXPECT_NE(Dump().find("\r\nD "), std::string::npos);
    ExpectNoViolations();
}

using Step = std::function<int(kv::TOrvexPrinter&)>;
const Step endLogoTest = [](kv::TOrvexPrinter& p) { return p.EndLogoTest(); };
const Step readTraining = [](kv::TOrvexPrinter& p) {
    bool on = false;
    return p.GetTrainingMode(on);
};
const Step readClock = [](kv::TOrvexPrinter& p) {
    kv::FiscalDateTime clock;
    return p.GetDateTime(clock);
};
const Step readStatus = [](kv::TOrvexPrinter& p) { return p.ReadStatus(); };
const Step startTraining = [](kv::TOrvexPrinter& p) { return p.SetTrainingMode(true); };
const Step stopTraining = [](kv::TOrvexPrinter& p) { return p.SetTrainingMode(false); };
const Step setSerial = [](kv::TOrvexPrinter& p) { return p.SetFiscalSerial("KJ12345678"); };
const Step writeHeader = [](kv::TOrvexPrinter& p) { return p.WriteHeader(); };
const Step writeVatRates = [](kv::TOrvexPrinter& p) { return p.WriteVatRates(); };

// A write's result is the printer's own answer to it. The answer to an
// earlier command that came after its time-out reaches the next exchange
// first, also when the port was closed in between (two actions): it is passed
// over as drained, whether that exchange reads its reply or not, and the
// printer's answer that follows is taken.
TEST_F(FiscalOnPty, WriteTakesItsOwnAnswerNotAnotherCommandsLateOne)
{
    const sim::Fault trainingRefused{"401401", sim::FaultKind::ErrCode, 7};
    const struct {
        const char* name;
        const char* late; // the command whose answer comes after its time-out
        Step before;      // the exchange left without that answer (none: the write's own)
        bool closed;      // the port is closed after it: the write is the next action's
        Step write;
        std::optional<sim::Fault> refusal;
        bool ownNumbers;
        int status;
        const char* reply; // in the write's reply line
        bool trained;      // training mode read back afterwards
    } cases[] = {
        {"header attribute late, header commit refused", "401660", nullptr, false, writeHeader,
         sim::Fault{"301699", sim::FaultKind::ErrCode, 5}, false, 5, "ERR--05", false},
        {"logo test end late, training mode refused", "401509000", endLogoTest, false, startTraining, trainingRefused,
         false, 7, "ERR--07", false},
        {"training mode read late, training mode refused", "421401", readTraining, false, startTraining,
         trainingRefused, false, 7, "ERR--07", false},
        {"late answer alone, the write done", "401509000", endLogoTest, false, startTraining, std::nullopt, false, 0,
         "E4014011", true},
        {"replies numbered by the printer", "401509000", endLogoTest, false, startTraining, std::nullopt, true, 0,
         "E4014011", true},
        {"clock read late, next action's training mode refused", "4201", readClock, true, startTraining,
         trainingRefused, false, 7, "ERR--07", false},
        {"status read late, next action's serial number refused", "107401", readStatus, true, setSerial,
         sim::Fault{"301701", sim::FaultKind::ErrCode, 11}, false, 11, "ERR--11", false},
        // The same command code: only the remembered text tells the late answer apart.
        {"training on late, next action's training off refused", "4014011", startTraining, true, stopTraining,
         sim::Fault{"4014010", sim::FaultKind::ErrCode, 7}, false, 7, "ERR--07", true},
    };
    auto& p = Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir_ / "PRN_DUMP.TXT");
        sim::FiscalState s = sim_.State();
        s.trainingMode = false;
        sim_.SetState(s);
        sim_.SetOwnReplyNumbers(c.ownNumbers);
        sim_.SetLateFrames(200, c.late);
        if (c.refusal)
            sim_.AddFault(*c.refusal);
        if (c.before) {
            EXPECT_EQ(c.before(p), kv::kStatusNoReply);
        }
        if (c.closed)
            p.ClosePrinterPort();
        EXPECT_EQ(c.write(p), c.status) << p.GetLastErrorText();

        const std::vector<std::string> replies = DumpLines('R');
        ASSERT_FALSE(replies.empty());
        EXPECT_NE(replies.back().find(c.reply), std::string::npos) << replies.back();
        std::string drained;
        for (const auto& line : DumpLines('D'))
            drained += line + "\n";
        EXPECT_NE(drained.find("E"s + c.late), std::string::npos) << drained;
        EXPECT_EQ(drained.find("ERR"), std::string::npos) << drained;

        // Passed over, the late answer is awaited no more.
        EXPECT_TRUE(p.UnansweredRequests().empty());

        bool on = !c.trained;
        EXPECT_EQ(p.GetTrainingMode(on), 0) << p.GetLastErrorText();
        EXPECT_EQ(on, c.trained);
        p.ClosePrinterPort();
    }
    ExpectNoViolations();
}

// A whole, valid frame of another command (another sequence number, a clock
// reply's data) that comes just before the printer's refusal is no answer to
// the write: it is passed over and the refusal is the result.
TEST_F(FiscalOnPty, WriteTakesItsOwnAnswerNotAStaleFrameOfAnotherCommand)
{
    const std::string stale = "42010101251200";
    const struct {
        const char* name;
        Step write;
        const char* refused; // the command the printer refuses, the stale frame before its answer
        int code;
    } cases[] = {
        {"training mode", startTraining, "401401", 7},
        {"fiscal serial number", setSerial, "301701", 11},
        {"VAT table commit", writeVatRates, "4005999999", 21},
        {"header commit", writeHeader, "301699", 5},
    };
    auto& p = Start();
    p.Fiscal.VatToWrite = {0, 1, 8, 18, 99, 99};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir_ / "PRN_DUMP.TXT");
        sim_.SetStaleFrame(stale, 200, c.refused);
        sim_.AddFault({c.refused, sim::FaultKind::ErrCode, c.code});
        EXPECT_EQ(c.write(p), c.code) << p.GetLastErrorText();
        const std::vector<std::string> replies = DumpLines('R');
        ASSERT_FALSE(replies.empty());
        EXPECT_NE(replies.back().find("ERR--" + kv::TwoDigits(c.code)), std::string::npos) << replies.back();
        const std::vector<std::string> drained = DumpLines('D');
        ASSERT_EQ(drained.size(), 1u);
        EXPECT_NE(drained[0].find("E" + stale), std::string::npos) << drained[0];
        p.ClosePrinterPort();
    }
    // Before every reply, and the printer does the write: its own answer is taken.
    sim_.SetStaleFrame(stale, 100);
    EXPECT_EQ(p.SetTrainingMode(true), 0) << p.GetLastErrorText();
    EXPECT_TRUE(sim_.State().trainingMode);
    EXPECT_EQ(p.SetFiscalSerial("KJ12345678"), 0) << p.GetLastErrorText();
    EXPECT_EQ(sim_.State().serial, "KJ12345678");
    p.ClosePrinterPort();
    ExpectNoViolations();
}

TEST_F(FiscalOnPty, LongCommandAnsweredAfterSeconds)
{
    auto& p = Start();
    sim_.SetLongCommandDelayMs(3500); // past the ordinary three seconds
    p.LongReplyTimeoutSeconds = 20;   // a broken reply must not hold the test for the real 300 seconds
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(p.SetFiscalSerial("KJ12345678"), 0) << p.GetLastErrorText();
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(3500));
    EXPECT_EQ(sim_.State().serial, "KJ12345678");
    p.ClosePrinterPort();
    ExpectNoViolations();
}

TEST_F(FiscalOnPty, ClosedLineEndsWithReceiveFailure)
{
    auto& p = Start();
    sim_.AddFault({"107401", sim::FaultKind::CloseLine, 0, 1});
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(p.ReadStatus(), -5);
    EXPECT_EQ(p.GetLastErrorText(), "Alma hatası. (-5)");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    p.ClosePrinterPort();
}

TEST_F(FiscalOnPty, ConnectionTestInFiscalAndLoaderMode)
{
    auto& p = Start();
    EXPECT_TRUE(p.TestConnection()) << p.GetLastErrorText();
    EXPECT_FALSE(p.IsPortOpen());
    sim::FiscalState s = sim_.State();
    s.loaderMode = true;
    sim_.SetState(s);
    EXPECT_TRUE(p.TestConnection()) << p.GetLastErrorText();
    // The boot loader does not speak the fiscal protocol.
    EXPECT_EQ(p.SendCommand("107401"), -6);
    p.ClosePrinterPort();
    ExpectNoViolations();
}

TEST_F(FiscalOnPty, PortInUseCannotBeOpened)
{
    auto& p = Start();
    ASSERT_TRUE(p.OpenPrinterPort());
    kv::TOrvexPrinter other;
    other.SelectComPort(7);
    EXPECT_EQ(other.SendCommand("107401"), -1);
    p.ClosePrinterPort();
}

// A Romburn run holds the port's link from its first open to its last check,
// also while its printer restarts with the port closed: the client does not
// open the port meanwhile. While the client has the port open, no run takes
// the link.
TEST_F(FiscalOnPty, APortARunHoldsIsNotOpened)
{
    auto& p = Start();
    const std::string link = qv::DeviceLink(map_.Dir() / "COM7");
    {
        qv::LinkLock run;
        ASSERT_EQ(run.Take(link), qv::LinkLock::Result::Held) << run.Failure();
        EXPECT_FALSE(p.OpenPrinterPort());
        EXPECT_EQ(p.LastStatus(), kv::kStatusOpenFailed);
    }
    ASSERT_TRUE(p.OpenPrinterPort());
    qv::LinkLock run;
    EXPECT_EQ(run.Take(link), qv::LinkLock::Result::InUse);
    p.ClosePrinterPort();
    EXPECT_EQ(run.Take(link), qv::LinkLock::Result::Held);
    ExpectNoViolations();
}

} // namespace
