// The fiscal commands and the logo download against the simulated printer
// in-process: what each sends, how replies become state, and the bounds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>

#include "fiscal/core/command_codes.h"
#include "fiscal/core/status_texts.h"
#include "fiscal/tests/sim_fixture.h"

using FiscalCommands = qv::testing_support::InProcessFixture;

namespace {
std::string WriteBytes(const std::filesystem::path& p, std::size_t size)
{
    std::ofstream out(p, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i)
        out.put(static_cast<char>(i * 7));
    return p.string();
}
// The data of the frame the client sent last.
std::string SentData(const kv::TOrvexPrinter& p)
{
    const std::string& f = p.RequestFrame();
    return f.substr(4, f.size() - 7);
}
} // namespace

TEST_F(FiscalCommands, SerialNumberTravelsWithItsLastSixFirst)
{
    EXPECT_EQ(printer->SetFiscalSerial("KJ12345678"), 0);
    EXPECT_EQ(SentData(*printer), "301701345678KJ12");
    EXPECT_EQ(sim.State().serial, "KJ12345678");
    EXPECT_EQ(printer->ReadStatus(), 0);
    EXPECT_EQ(printer->Fiscal.FiscalSerial, "KJ12345678");
    EXPECT_EQ(printer->FiscalMemoryState, 0);
    // The printer refuses a second serial number with its own code.
    EXPECT_EQ(printer->SetFiscalSerial("KJ87654321"), 12);
    EXPECT_EQ(printer->GetLastErrorText(), "Hata 12");
}

TEST_F(FiscalCommands, StatusFieldsAndTheirOverrides)
{
    // Fresh unit: no serial (0xFF bytes) means state 4 whatever the status says.
    sim::FiscalState s = sim.State();
    s.fiscalMemoryState = 0;
    s.printerState = 2;
    s.drawerOpen = true;
    sim.SetState(s);
    EXPECT_EQ(printer->ReadStatus(), 0);
    EXPECT_TRUE(printer->Fiscal.StatusValid);
    EXPECT_TRUE(printer->Fiscal.FiscalSerial.empty());
    EXPECT_EQ(printer->FiscalMemoryState, 4);
    EXPECT_EQ(printer->GetFiscalMemoryStatusText(), "Seri numarası verilmemiş. (4)");
    EXPECT_EQ(printer->PrinterState, 2);
    EXPECT_EQ(printer->GetPrinterStatusText(), "Kağıt azalmış. (2)");
    EXPECT_TRUE(printer->Fiscal.DrawerOpen);
    EXPECT_EQ(printer->SoftwareVersion, "R1.07");
    EXPECT_EQ(printer->BoardVersion, "B304");

    // A blocked fiscal memory (detail 9) reads as state 5 whatever character 12 says.
    Serialise();
    s = sim.State();
    s.fiscalMemoryDetail = 9;
    sim.SetState(s);
    EXPECT_EQ(printer->ReadStatus(), 0);
    EXPECT_EQ(printer->FiscalMemoryState, 5);

    // The fiscal day: its flag, or else the counter pair (26, 0).
    s = sim.State();
    s.dayFlag = false;
    s.dayCounter = 3;
    sim.SetState(s);
    EXPECT_EQ(printer->ReadStatus(), 0);
    EXPECT_TRUE(printer->Fiscal.FiscalDayStarted);
    EXPECT_EQ(SentData(*printer), "421401");
    s.dayCounter = 0;
    sim.SetState(s);
    EXPECT_EQ(printer->ReadStatus(), 0);
    EXPECT_FALSE(printer->Fiscal.FiscalDayStarted);

    // A failed read clears the state but keeps the serial.
    sim.AddFault({"10940114020002", sim::FaultKind::ErrCode, 7, 1});
    EXPECT_EQ(printer->ReadStatus(), 7);
    EXPECT_FALSE(printer->Fiscal.StatusValid);
    EXPECT_EQ(printer->FiscalMemoryState, -1);
    EXPECT_EQ(printer->PrinterState, -1);
    EXPECT_TRUE(printer->SoftwareVersion.empty());
    EXPECT_FALSE(printer->Fiscal.DrawerOpen);
    EXPECT_EQ(printer->Fiscal.FiscalSerial, "KJ12345678");
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(FiscalCommands, VatRatesAsHundredths)
{
    printer->Fiscal.VatToWrite = {0, 1, 8, 18, 99, 120};
    EXPECT_EQ(printer->WriteVatRates(), 0);
    EXPECT_EQ(SentData(*printer), "4005999999");
    sim::FiscalState s = sim.State();
    EXPECT_EQ(s.vat, (std::array<int, 6>{0, 100, 800, 1800, 9999, 9999}));
    EXPECT_EQ(s.vatCommits, 1);
    EXPECT_EQ(printer->ReadVatRates(), 0);
    EXPECT_EQ(printer->Fiscal.VatRead, (std::array<std::int32_t, 10>{0, 1, 8, 18, 99, 99, 99, 99, 99, 99}));

    // The first refused rate ends the write, without the closing command.
    sim.AddFault({"400503", sim::FaultKind::ErrCode, 9, 1});
    EXPECT_EQ(printer->WriteVatRates(), 9);
    EXPECT_EQ(sim.State().vatCommits, 1);
    // A failed read leaves what was read before.
    sim.AddFault({"420502", sim::FaultKind::NoReply, 0, 1});
    EXPECT_EQ(printer->ReadVatRates(), -6);
    EXPECT_EQ(printer->Fiscal.VatRead[3], 18);
}

TEST_F(FiscalCommands, HeaderLinesAreFortyCharactersInCodePage857)
{
    printer->Fiscal.HeaderToWrite[0].Text = "ŞİRKET ÜNVANI ÇOK UZUN BİR BAŞLIK SATIRI ÖRNEĞİ";
    printer->Fiscal.HeaderToWrite[1].Text = "KISA";
    EXPECT_EQ(printer->WriteHeader(), 0);
    sim::FiscalState s = sim.State();
    EXPECT_EQ(s.header[0].size(), 40u);
    EXPECT_EQ(static_cast<unsigned char>(s.header[0][0]), 0x9E); // Ş
    EXPECT_EQ(s.header[1], "KISA" + std::string(36, ' '));
    EXPECT_EQ(s.headerCommits, 1);

    s.headerAttr = {0, 2, 3, 4, 1, 0};
    sim.SetState(s);
    EXPECT_EQ(printer->ReadHeader(), 0);
    EXPECT_EQ(printer->Fiscal.HeaderRead[0].Text, "ŞİRKET ÜNVANI ÇOK UZUN BİR BAŞLIK SATIRI");
    EXPECT_EQ(printer->Fiscal.HeaderRead[1].Text, "KISA" + std::string(36, ' '));
    EXPECT_TRUE(printer->Fiscal.HeaderRead[1].AttrCV);
    EXPECT_FALSE(printer->Fiscal.HeaderRead[1].AttrCY);
    EXPECT_TRUE(printer->Fiscal.HeaderRead[2].AttrCY);
    EXPECT_TRUE(printer->Fiscal.HeaderRead[3].AttrCV && printer->Fiscal.HeaderRead[3].AttrCY);
    EXPECT_FALSE(printer->Fiscal.HeaderRead[4].AttrCG || printer->Fiscal.HeaderRead[4].AttrCV);

    // A failure at the third line leaves what was read before.
    s.header[0] = std::string(40, 'X');
    sim.SetState(s);
    sim.AddFault({"321603", sim::FaultKind::ErrCode, 5, 1});
    EXPECT_EQ(printer->ReadHeader(), 5);
    EXPECT_EQ(printer->Fiscal.HeaderRead[1].Text, "KISA" + std::string(36, ' '));
    EXPECT_EQ(printer->Fiscal.HeaderRead[0].Text.substr(0, 2), "Ş");

    // WriteHeader goes on past a refused line to its closing command.
    sim.AddFault({"301602", sim::FaultKind::ErrCode, 5, 1});
    EXPECT_EQ(printer->WriteHeader(), 0);
    EXPECT_EQ(sim.State().headerCommits, 2);
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(FiscalCommands, ClockJournalTrainingDrawer)
{
    EXPECT_EQ(printer->SetDateTime("1712262359"), 0);
    kv::FiscalDateTime d;
    EXPECT_EQ(printer->GetDateTime(d), 0);
    EXPECT_EQ(d.Day, 17);
    EXPECT_EQ(d.Month, 12);
    EXPECT_EQ(d.Year, 2026);
    EXPECT_EQ(d.Hour, 23);
    EXPECT_EQ(d.Minute, 59);
    EXPECT_EQ(printer->SetDateTime(), 0); // now, as ddmmyyhhnn
    EXPECT_EQ(SentData(*printer).size(), 14u);
    // A clock that is no date is not taken.
    sim::FiscalState s = sim.State();
    s.clock = "3102261200";
    sim.SetState(s);
    EXPECT_EQ(printer->GetDateTime(d), -7);

    EXPECT_EQ(printer->ReadEJInfo(), 0);
    EXPECT_EQ(printer->EJInfoState, 2);
    EXPECT_EQ(printer->EJSizeMB, 32);
    EXPECT_EQ(printer->FormatEJ(), 0);
    EXPECT_EQ(printer->ReadEJInfo(), 0);
    EXPECT_EQ(printer->EJInfoState, 0);
    EXPECT_EQ(printer->EJNumber, 1);
    EXPECT_EQ(printer->PrintEJReport(), 0);
    EXPECT_EQ(SentData(*printer), "310521006");
    EXPECT_EQ(sim.State().reportsPrinted, 1);

    bool on = true;
    EXPECT_EQ(printer->GetTrainingMode(on), 0);
    EXPECT_FALSE(on);
    EXPECT_EQ(printer->SetTrainingMode(true), 0);
    EXPECT_EQ(printer->GetTrainingMode(on), 0);
    EXPECT_TRUE(on);
    EXPECT_EQ(printer->OpenDrawer(), 0);
    EXPECT_TRUE(sim.State().drawerOpen);
    EXPECT_EQ(printer->SendCommand1088(), 0);
    EXPECT_EQ(printer->EndLogoTest(), 0);
    EXPECT_EQ(sim.State().logoTestFlag, 0);
    EXPECT_TRUE(sim.Violations().empty());
}

// A write tells another command's answer from its own by the code it begins
// with: a command whose code the set lacks would have its late answer taken by
// a write. Every frame the client sends begins with a code of the set.
TEST_F(FiscalCommands, EveryCommandBeginsWithACodeOfTheSet)
{
    kv::FiscalDateTime d;
    std::int64_t first = 0, second = 0;
    bool on = false;
    ASSERT_EQ(printer->ReadAllInfo(), 0);
    ASSERT_EQ(printer->QueryCounterPair(26, 0, first, second), 0);
    ASSERT_EQ(printer->GetDateTime(d), 0);
    ASSERT_EQ(printer->GetTrainingMode(on), 0);
    ASSERT_EQ(printer->ReadEJInfo(), 0);
    ASSERT_EQ(printer->SendCommand1088(), 0);
    ASSERT_EQ(printer->SetDateTime(), 0);
    ASSERT_EQ(printer->SetFiscalSerial("KJ12345678"), 0);
    ASSERT_EQ(printer->FormatEJ(), 0);
    ASSERT_EQ(printer->PrintEJReport(), 0);
    ASSERT_EQ(printer->WriteHeader(), 0);
    ASSERT_EQ(printer->WriteVatRates(), 0);
    ASSERT_EQ(printer->SetTrainingMode(true), 0);
    ASSERT_EQ(printer->OpenDrawer(), 0);
    ASSERT_EQ(printer->DownloadLogo(WriteBytes(dumpDir / "logo.tlg", 100), true), 0);
    ASSERT_EQ(printer->EndLogoTest(), 0);

    std::set<std::string> codes;
    const std::string dump = qv::testing_support::ReadAll((dumpDir / "PRN_DUMP.TXT").string());
    for (std::size_t at = dump.find("W "); at != std::string::npos; at = dump.find("\r\nW ", at + 1)) {
        const std::string data = dump.substr(dump.find("\\x02", at) + 7, 4);
        codes.insert(data);
        EXPECT_TRUE(kv::BeginsWithCommandCode(data)) << data;
    }
    // And the set holds no code beside those.
    EXPECT_EQ(codes.size(), 22u);
}

TEST_F(FiscalCommands, LogoFileErrorsSendNothing)
{
    struct Case {
        long size; // 0: no file at all; -1: a FIFO, refused at once rather than waited on
        int result;
    } cases[] = {{0, -90}, {-1, -90}, {19, -91}, {10497, -91}};
    for (const auto& c : cases) {
        std::string path = (dumpDir / "logo.tlg").string();
        std::filesystem::remove(path);
        if (c.size > 0) {
            WriteBytes(path, static_cast<std::size_t>(c.size));
        } else if (c.size < 0) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        EXPECT_EQ(printer->DownloadLogo(path, true), c.result) << c.size;
        EXPECT_EQ(printer->LastStatus(), c.result);
        EXPECT_EQ(sim.FramesReceived(), 0);
    }
    EXPECT_EQ(printer->GetLastErrorText(), "Logo dosyasının boyutu geçersiz. (-91)");
}

TEST_F(FiscalCommands, LogoInChunksUnderHandshake)
{
    for (std::size_t size : {std::size_t(20), std::size_t(3084), std::size_t(10496)}) {
        std::string path = WriteBytes(dumpDir / ("logo" + std::to_string(size)), size);
        line_->writes.clear();
        line_->rtsCtsSwitches.clear();
        bool print = size == 3084;
        ASSERT_EQ(printer->DownloadLogo(path, print), 0) << size;
        sim::FiscalState s = sim.State();
        EXPECT_EQ(s.logo.size(), size);
        EXPECT_EQ(s.logoTestFlag, 1);
        EXPECT_EQ(line_->rtsCtsSwitches, (std::vector<bool>{true, false}));
        // The frame, then the raw bytes in pieces of 256 with a short last one.
        ASSERT_EQ(line_->writes.at(0), 24);
        std::size_t total = 0;
        std::size_t w = 1;
        for (; w < line_->writes.size() && total < size; ++w) {
            total += line_->writes[w];
            if (total < size) {
                EXPECT_EQ(line_->writes[w], 256);
            }
        }
        EXPECT_EQ(line_->writes[w - 1], size % 256 ? int(size % 256) : 256);
        EXPECT_EQ(total, size);
        EXPECT_EQ(line_->writes.back() == 7, print);
    }
    EXPECT_EQ(sim.State().logoPrints, 1);
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(FiscalCommands, LogoWaitsAreBounded)
{
    std::string path = WriteBytes(dumpDir / "logo.tlg", 3084);
    // The printer stores the logo for a while and answers nothing meanwhile.
    sim.SetLogoBusyMs(5000);
    EXPECT_EQ(printer->DownloadLogo(path, false), 0);
    sim.SetLogoBusyMs(0);

    // CTS never comes back: the transfer ends with its own text and the handshake off.
    line_->rtsCtsSwitches.clear();
    sim.SetCts(false);
    EXPECT_EQ(printer->DownloadLogo(path, true), kv::kLogoCtsTimeout);
    EXPECT_EQ(line_->rtsCtsSwitches, (std::vector<bool>{true, false}));
    EXPECT_EQ(printer->GetLastErrorText(), "Yazıcı veri almaya hazır değil (CTS zaman aşımı). (-94)");
    sim.SetCts(true);

    // A printer that never answers again after the transfer.
    printer->ClosePrinterPort();
    sim.SetLogoBusyMs(10000000);
    std::int64_t start = host.NowMs();
    EXPECT_EQ(printer->DownloadLogo(path, true), -6);
    EXPECT_LT(host.NowMs() - start, 60000);
}

TEST_F(FiscalCommands, PrinterBusyAfterAReportAndADeadDrawer)
{
    Serialise();
    sim.SetPrintBusyMs(4000);
    EXPECT_EQ(printer->PrintEJReport(), 0);
    EXPECT_EQ(printer->ReadStatus(), -6); // still printing
    host.Advance(1000);
    EXPECT_EQ(printer->ReadStatus(), 0);

    sim::FiscalState s = sim.State();
    s.drawerConnected = false;
    sim.SetState(s);
    EXPECT_EQ(printer->OpenDrawer(), 0);
    EXPECT_EQ(printer->ReadStatus(), 0);
    EXPECT_FALSE(printer->Fiscal.DrawerOpen);
}
