// The exchange itself, against the simulated printer in-process on virtual
// time: time-outs, cancel, late replies, re-entry, the dump and the raw test.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "fiscal/core/fiscal_frame.h"
#include "fiscal/core/status_texts.h"
#include "fiscal/tests/sim_fixture.h"

using qv::testing_support::InProcessFixture;

namespace {
std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

using FiscalTransport = InProcessFixture;

TEST_F(FiscalTransport, FirstFrameIsSequenceOneAndNinetyNineWraps)
{
    EXPECT_EQ(printer->SendCommand("108801"), 0);
    EXPECT_EQ(printer->RequestFrame().substr(1, 2), "01");
    printer->SetFrameSequence(98);
    EXPECT_EQ(printer->SendCommand("108801"), 0);
    EXPECT_EQ(printer->RequestFrame().substr(1, 2), "99");
    EXPECT_EQ(printer->SendCommand("108801"), 0);
    EXPECT_EQ(printer->RequestFrame().substr(1, 2), "01");
    EXPECT_EQ(printer->ReplyData(), "108801");
    // A frame that never left (the port could not be opened) still took its
    // number; the printer takes the next one after the gap.
    sim.ClearViolations();
    printer->ClosePrinterPort();
    printer->SelectComPort(4);
    EXPECT_EQ(printer->SendCommand("108801"), -1);
    printer->SelectComPort(1);
    EXPECT_EQ(printer->SendCommand("108801"), 0);
    EXPECT_EQ(printer->RequestFrame().substr(1, 2), "03");
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(FiscalTransport, PrinterErrorReplies)
{
    struct Case {
        sim::FaultKind kind;
        int value;
        int status;
        const char* text;
    } cases[] = {
        {sim::FaultKind::ErrCode, 12, 12, "Hata 12"},
        {sim::FaultKind::ErrCode, 0, 99, "Hata 99"},
        {sim::FaultKind::ErrText, 0, 99, "Hata 99"},
        {sim::FaultKind::NoReply, 0, -6, "Yanıt alınamadı. (-6)"},
        {sim::FaultKind::ShortReply, 12, -7, "Geçersiz yanıt alındı 1. (-7)"},
        {sim::FaultKind::WrongLead, 0, -7, "Geçersiz yanıt alındı 1. (-7)"},
        {sim::FaultKind::BadChecksum, 0, -8, "Geçersiz yanıt alındı 2. (-8)"},
    };
    for (const auto& c : cases) {
        sim.AddFault({"421401", c.kind, c.value, 1});
        EXPECT_EQ(printer->SendCommand("421401"), c.status) << c.text;
        EXPECT_EQ(printer->GetLastErrorText(), c.text);
        EXPECT_TRUE(printer->ReplyData().empty());
    }
    // The next exchange is clean again.
    EXPECT_EQ(printer->SendCommand("421401"), 0);
    EXPECT_EQ(printer->ReplyData(), "4214010");
}

TEST_F(FiscalTransport, OrdinaryExchangeWaitsThreeSeconds)
{
    sim.AddFault({"107401", sim::FaultKind::Delay, 2500, 1});
    EXPECT_EQ(printer->SendCommand("107401"), 0);
    sim.AddFault({"107401", sim::FaultKind::Delay, 3500, 1});
    std::int64_t start = host.NowMs();
    EXPECT_EQ(printer->SendCommand("107401"), -6);
    EXPECT_GE(host.NowMs() - start, 3000);
    EXPECT_LT(host.NowMs() - start, 3200);
}

TEST_F(FiscalTransport, LongCommandKeepsItsTimeOutWhenItOpensThePort)
{
    // The journal format opens the port itself and still waits its 300 seconds.
    sim.SetLongCommandDelayMs(250000);
    ASSERT_FALSE(printer->IsPortOpen());
    EXPECT_EQ(printer->FormatEJ(), 0);
    EXPECT_EQ(printer->ReplyTimeout(), 300);
    EXPECT_EQ(sim.State().ejState, 0);
    // The next ordinary command is back on three seconds.
    sim.AddFault({"421401", sim::FaultKind::Delay, 10000, 1});
    EXPECT_EQ(printer->SendCommand("421401"), -6);
    EXPECT_EQ(printer->ReplyTimeout(), 3);
    // A silent printer ends the long wait too (the late reply above is gone first).
    host.Advance(10000);
    printer->ClosePrinterPort();
    sim.AddFault({"309701", sim::FaultKind::NoReply, 0, 1});
    std::int64_t start = host.NowMs();
    EXPECT_EQ(printer->FormatEJ(), -6);
    EXPECT_GE(host.NowMs() - start, 300000);
    // The long wait is the client's to set.
    printer->LongReplyTimeoutSeconds = 20;
    sim.AddFault({"309701", sim::FaultKind::NoReply, 0, 1});
    start = host.NowMs();
    EXPECT_EQ(printer->FormatEJ(), -6);
    EXPECT_EQ(printer->ReplyTimeout(), 20);
    EXPECT_GE(host.NowMs() - start, 20000);
    EXPECT_LT(host.NowMs() - start, 21000);
}

TEST_F(FiscalTransport, CancelEndsTheWaitingExchangeOnly)
{
    sim.AddFault({"301701", sim::FaultKind::Delay, 60000, 1});
    host.onPump = [&] {
        if (host.pumps == 10)
            printer->bCancelClick();
    };
    EXPECT_EQ(printer->SetFiscalSerial("KJ12345678"), -9);
    EXPECT_EQ(printer->GetLastErrorText(), "Kullanıcı iptal etti. (-9)");
    EXPECT_TRUE(printer->CancelRequested());
    EXPECT_EQ(printer->CancelState(), 0);
    host.onPump = nullptr;
    // The serial can be read back after the cancel; the late reply is not taken for it.
    printer->ClearCancel();
    host.Advance(60000);
    EXPECT_EQ(printer->ReadStatus(), 0);
    EXPECT_EQ(printer->Fiscal.FiscalSerial, "KJ12345678");
    printer->ClosePrinterPort();

    // A cancel with no action under way is dropped: the next action runs.
    printer->bCancelClick();
    EXPECT_EQ(printer->SendCommand("421401"), 0);

    // Within an action, a cancel between exchanges stops the next frame from leaving.
    int frames = sim.FramesReceived();
    printer->bCancelClick();
    EXPECT_EQ(printer->SendCommand("105001"), -9);
    EXPECT_EQ(sim.FramesReceived(), frames);
    EXPECT_FALSE(sim.State().drawerOpen);
    // Closing the port ends the action and its cancel.
    printer->ClosePrinterPort();
    EXPECT_FALSE(printer->CancelRequested());

    // An action that has begun takes a cancel before it opened the port.
    printer->BeginAction();
    printer->bCancelClick();
    EXPECT_EQ(printer->SendCommand("105001"), -9);
    printer->ClosePrinterPort();
    // A new action starts clean.
    printer->BeginAction();
    EXPECT_EQ(printer->SendCommand("105001"), 0);
    EXPECT_TRUE(sim.State().drawerOpen);
    printer->ClosePrinterPort();
}

TEST_F(FiscalTransport, LateReplyIsDrainedBeforeTheNextFrame)
{
    const std::vector<std::string> awaited{"421401"};
    sim.AddFault({"421401", sim::FaultKind::LateReply, 3300, 1});
    EXPECT_EQ(printer->SendCommand("421401"), -6);
    // The printer is still on the line: its answer is awaited also after the port closed.
    printer->ClosePrinterPort();
    EXPECT_EQ(printer->UnansweredRequests(), awaited);
    host.Advance(500); // the late reply arrives between two actions
    EXPECT_EQ(printer->SendCommand("4201"), 0);
    EXPECT_EQ(printer->ReplyData(), "42010101251200");
    std::string dump = ReadFile(dumpDir / "PRN_DUMP.TXT");
    const std::size_t drained = dump.find("\r\nD ");
    ASSERT_NE(drained, std::string::npos);
    EXPECT_NE(dump.find("4214010", drained), std::string::npos);
    // Drained, it is awaited no more.
    EXPECT_TRUE(printer->UnansweredRequests().empty());

    // The same when the wait for a late reply takes it.
    sim.AddFault({"421401", sim::FaultKind::LateReply, 3300, 1});
    EXPECT_EQ(printer->SendCommand("421401"), -6);
    EXPECT_EQ(printer->UnansweredRequests(), awaited);
    EXPECT_TRUE(printer->AwaitLateReply(1000));
    EXPECT_TRUE(printer->UnansweredRequests().empty());
}

// A write's answer is a frame that begins with its own command's code, an
// error, or no command code at all (a printer whose write replies carry no
// command text). A whole frame of another command that comes first is passed
// over, and the wait goes on to the same deadline.
TEST_F(FiscalTransport, WritePassesOverAnotherCommandsFrame)
{
    const struct {
        const char* name;
        const char* stale; // the frame that comes before the printer's own answer
        std::optional<sim::Fault> fault;
        int status;
        bool trained;
    } cases[] = {
        {"clock reply, then the refusal", "42010101251200", sim::Fault{"401401", sim::FaultKind::ErrCode, 7}, 7, false},
        {"status reply, then the answer", "107401R1.074B30400010", std::nullopt, 0, true},
        {"clock reply alone", "42010101251200", sim::Fault{"401401", sim::FaultKind::NoReply}, -6, true},
        {"no command text: the answer", "000000", sim::Fault{"401401", sim::FaultKind::NoReply}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::FiscalState s = sim.State();
        s.trainingMode = false;
        sim.SetState(s);
        sim.SetStaleFrame(c.stale, 400, "401401");
        if (c.fault)
            sim.AddFault(*c.fault);
        const std::int64_t start = host.NowMs();
        EXPECT_EQ(printer->SetTrainingMode(true), c.status);
        if (c.status == kv::kStatusNoReply) {
            EXPECT_GE(host.NowMs() - start, 3000);
            EXPECT_LT(host.NowMs() - start, 3200);
        }
        EXPECT_EQ(sim.State().trainingMode, c.trained);
        printer->ClosePrinterPort();
    }
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(FiscalTransport, ReadCommandPassesOverAnAnswerThatCameLateForAnother)
{
    // Before each reply the printer sends its last answer to another command
    // again, as an answer that came after its own time-out would.
    sim::FiscalState s = sim.State();
    s.trainingMode = true;
    sim.SetState(s);
    sim.SetLateFrames(400);
    const struct {
        const char* name;
        bool ownNumbers;
        std::optional<sim::Fault> fault; // on the training-mode query
        int status;
    } cases[] = {
        {"late answer, then the reply", false, std::nullopt, 0},
        {"late answer alone", false, sim::Fault{"421401", sim::FaultKind::NoReply, 0, 1}, -6},
        {"reply numbered by the printer", true, std::nullopt, 0},
        {"error reply", false, sim::Fault{"421401", sim::FaultKind::ErrCode, 12, 1}, 12},
    };
    for (const auto& c : cases) {
        sim.SetOwnReplyNumbers(c.ownNumbers);
        // The clock's answer is the one that comes late; its character 7 reads as "off".
        ASSERT_EQ(printer->SendQuery("4201"), 0) << c.name;
        ASSERT_EQ(printer->ReplyData(), "42010101251200") << c.name;
        if (c.fault)
            sim.AddFault(*c.fault);
        bool on = false;
        const std::int64_t start = host.NowMs();
        EXPECT_EQ(printer->GetTrainingMode(on), c.status) << c.name;
        EXPECT_EQ(on, c.status == 0) << c.name;
        EXPECT_EQ(printer->ReplyData(), c.status == 0 ? "4214011" : "") << c.name;
        if (c.status == kv::kStatusNoReply) {
            // Passing over a frame does not move the deadline.
            EXPECT_GE(host.NowMs() - start, 3000) << c.name;
            EXPECT_LT(host.NowMs() - start, 3200) << c.name;
        }
    }
    // The late answer is in the dump as drained, apart from the reply.
    const std::string dump = ReadFile(dumpDir / "PRN_DUMP.TXT");
    const std::size_t sent = dump.find("E421401");
    ASSERT_NE(sent, std::string::npos);
    const std::size_t drained = dump.find("\r\nD ", sent);
    const std::size_t reply = dump.find("\r\nR ", sent);
    ASSERT_LT(drained, reply);
    EXPECT_NE(dump.substr(drained, reply - drained).find("E42010101251200"), std::string::npos);
    const std::string replyLine = dump.substr(reply, dump.find("\r\n", reply + 2) - reply);
    EXPECT_NE(replyLine.find("E4214011"), std::string::npos);
    EXPECT_EQ(replyLine.find("E4201"), std::string::npos);
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(FiscalTransport, OneExchangeAtATime)
{
    sim.AddFault({"107401", sim::FaultKind::Delay, 500, 1});
    int inner = 1;
    host.onPump = [&] {
        if (host.pumps == 3)
            inner = printer->SendCommand("105001");
    };
    EXPECT_EQ(printer->SendCommand("107401"), 0);
    EXPECT_EQ(inner, kv::kStatusSendFailed);
    EXPECT_EQ(printer->ReplyData().substr(0, 6), "107401");
    EXPECT_FALSE(sim.State().drawerOpen);
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(FiscalTransport, ReplySplitAndNoiseAreAssembled)
{
    sim.AddFault({"421401", sim::FaultKind::Split, 300, 1});
    EXPECT_EQ(printer->SendCommand("421401"), 0);
    EXPECT_EQ(printer->ReplyData(), "4214010");
    sim.AddFault({"421401", sim::FaultKind::Noise, 0, 1});
    EXPECT_EQ(printer->SendCommand("421401"), 0);
    EXPECT_EQ(printer->ReplyData(), "4214010");
    EXPECT_TRUE(sim.Violations().empty());
}

TEST_F(FiscalTransport, DumpHoldsEveryExchangeAndItsFailureNeverStopsOne)
{
    ASSERT_EQ(printer->SendCommand("108801"), 0);
    std::string dump = ReadFile(dumpDir / "PRN_DUMP.TXT");
    EXPECT_NE(dump.find("W "), std::string::npos);
    EXPECT_NE(dump.find("\\x0201E108801" + kv::StrChecksum("01E108801") + "\\x03\r\n"), std::string::npos);
    EXPECT_NE(dump.find("\r\nR "), std::string::npos);

    std::vector<std::string> reports;
    printer->Dump().OnFailure = [&](const std::string& t) { reports.push_back(t); };
    printer->Dump().SetPath((dumpDir / "missing" / "PRN_DUMP.TXT").string());
    EXPECT_EQ(printer->SendCommand("108801"), 0);
    EXPECT_EQ(printer->SendCommand("421401"), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("PRN_DUMP.TXT"), std::string::npos);
}

TEST_F(FiscalTransport, DrainIsBounded)
{
    // A printer that keeps talking: the exchange still goes out and ends.
    class Chatter : public kv::FiscalLine {
    public:
        int Open(int) override { return 0; }
        void Close() override {}
        bool IsOpen() const override { return true; }
        int Write(const std::uint8_t*, int count) override { return count; }
        int Read(std::uint8_t* buffer, int count, int waitMs) override
        {
            qv::CurrentHost().Sleep(1);
            std::fill(buffer, buffer + std::min(count, 64), 'x');
            return std::min(count, 64);
        }
        bool SetRtsCtsFlow(bool) override { return true; }
        bool ReadCts(bool& cts) override { return cts = true; }
    };
    kv::TOrvexPrinter chatty(std::make_unique<Chatter>());
    chatty.Dump().SetPath((dumpDir / "chatter.txt").string());
    EXPECT_EQ(chatty.SendCommand("107401"), -7);
}

TEST_F(FiscalTransport, OpenFailureAndConnectionTest)
{
    printer->SelectComPort(4);
    EXPECT_EQ(printer->SendCommand("107401"), -1);
    EXPECT_EQ(printer->GetLastErrorText(), "Seri port açılamadı. (-1)");
    EXPECT_FALSE(printer->TestConnection());
    printer->SelectComPort(1);

    // Fiscal mode: the printer ID and its version; loader mode: the boot loader's replies.
    EXPECT_TRUE(printer->TestConnection());
    EXPECT_FALSE(printer->IsPortOpen());
    sim::FiscalState s = sim.State();
    s.loaderMode = true;
    sim.SetState(s);
    EXPECT_TRUE(printer->TestConnection());
    EXPECT_EQ(printer->LastStatus(), 0);
    EXPECT_TRUE(sim.Violations().empty());

    // A line that went away.
    sim.CloseLine();
    EXPECT_FALSE(printer->TestConnection());
}

TEST_F(FiscalTransport, ClosedLineGivesReceiveFailure)
{
    sim.AddFault({"107401", sim::FaultKind::CloseLine, 0, 1});
    EXPECT_EQ(printer->ReadStatus(), -5);
    EXPECT_EQ(printer->GetLastErrorText(), "Alma hatası. (-5)");
    EXPECT_FALSE(printer->Fiscal.StatusValid);
}
