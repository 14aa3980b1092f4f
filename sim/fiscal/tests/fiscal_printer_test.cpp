// The simulated printer's own watch: what it logs as protocol violations,
// so an empty log in the client's tests means something.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "sim/fiscal/fiscal_printer.h"
#include "sim/fiscal/fiscal_pty.h"

namespace {

std::string Frame(int seq, const std::string& data, int sumDelta = 0)
{
    std::string body = std::string{char('0' + seq / 10), char('0' + seq % 10)} + "E" + data;
    unsigned sum = 0;
    for (unsigned char c : body)
        sum += c;
    sum = (sum + sumDelta) % 100;
    return "\x02" + body + std::string{char('0' + sum / 10), char('0' + sum % 10)} + "\x03";
}

void Send(sim::FiscalPrinter& p, const std::string& bytes, std::int64_t now)
{
    p.Receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), now);
}

std::string Take(sim::FiscalPrinter& p, std::int64_t now)
{
    auto v = p.TakeDue(now);
    return std::string(v.begin(), v.end());
}

} // namespace

TEST(SimFiscalPrinter, AnswersEchoTheSequenceAndCommand)
{
    sim::FiscalPrinter p;
    Send(p, Frame(1, "421401"), 0);
    EXPECT_EQ(Take(p, 100), Frame(1, "4214010"));
    Send(p, Frame(2, "321701"), 200);
    EXPECT_EQ(Take(p, 300), Frame(2, "321701" + std::string(10, '\xFF')));
    EXPECT_TRUE(p.Violations().empty());
}

TEST(SimFiscalPrinter, LateFramesRepeatTheLastAnswerToAnotherCommand)
{
    sim::FiscalPrinter p;
    p.SetLateFrames(500);
    Send(p, Frame(1, "4201"), 0); // nothing answered yet: no late frame
    EXPECT_EQ(Take(p, 100), Frame(1, "42010101251200"));
    Send(p, Frame(2, "421401"), 200);
    EXPECT_EQ(Take(p, 300), Frame(1, "42010101251200"));
    EXPECT_EQ(Take(p, 800), Frame(2, "4214010"));
    // The same command again gets no late frame: its last answer would read as the reply.
    Send(p, Frame(3, "421401"), 900);
    EXPECT_EQ(Take(p, 1000), Frame(3, "4214010"));
    // The host may send while the reply behind a late frame is still due.
    Send(p, Frame(4, "4201"), 1100);
    EXPECT_EQ(Take(p, 1200), Frame(3, "4214010"));
    Send(p, Frame(5, "108801"), 1300);
    EXPECT_EQ(Take(p, 3000), Frame(4, "42010101251200") + Frame(4, "42010101251200") + Frame(5, "108801"));
    EXPECT_TRUE(p.Violations().empty());
}

TEST(SimFiscalPrinter, LateFramesForOneNamedCommandHoldItsAnswerUntilTheNextFrame)
{
    sim::FiscalPrinter p;
    p.SetLateFrames(500, "401509");
    Send(p, Frame(1, "4201"), 0);
    EXPECT_EQ(Take(p, 100), Frame(1, "42010101251200"));
    Send(p, Frame(2, "401509000"), 200);
    EXPECT_EQ(Take(p, 60000), ""); // past any time-out of the host
    EXPECT_EQ(p.State().logoTestFlag, 0);
    Send(p, Frame(3, "4014011"), 60000);
    EXPECT_EQ(Take(p, 60100), Frame(2, "401509000"));
    EXPECT_EQ(Take(p, 60600), Frame(3, "4014011"));
    // Only the first answer: the same command later is answered in time, and no other reply is preceded.
    Send(p, Frame(4, "401509000"), 60700);
    EXPECT_EQ(Take(p, 60800), Frame(4, "401509000"));
    Send(p, Frame(5, "421401"), 60900);
    EXPECT_EQ(Take(p, 61000), Frame(5, "4214011"));
    EXPECT_TRUE(p.Violations().empty());
}

TEST(SimFiscalPrinter, StaleFrameOfAnotherCommandComesBeforeTheReply)
{
    sim::FiscalPrinter p;
    p.SetStaleFrame("42010101251200", 500);
    // Another sequence number than the request's, before a refusal as before any reply.
    p.AddFault({"401401", sim::FaultKind::ErrCode, 7});
    Send(p, Frame(1, "4014011"), 0);
    EXPECT_EQ(Take(p, 100), Frame(99, "42010101251200"));
    EXPECT_EQ(Take(p, 600), Frame(1, "ERR--07"));
    Send(p, Frame(2, "105001"), 700);
    EXPECT_EQ(Take(p, 800), Frame(1, "42010101251200"));
    EXPECT_EQ(Take(p, 1300), Frame(2, "105001"));
    // Not before the reply of the command that the stale data answers: it would read as that reply.
    Send(p, Frame(3, "4201"), 1400);
    EXPECT_EQ(Take(p, 1500), Frame(3, "42010101251200"));
    // Named: only before that command's replies.
    p.SetStaleFrame("42010101251200", 500, "4005");
    Send(p, Frame(4, "421401"), 1600);
    EXPECT_EQ(Take(p, 1700), Frame(4, "4214010"));
    Send(p, Frame(5, "4005999999"), 1800);
    EXPECT_EQ(Take(p, 2400), Frame(4, "42010101251200") + Frame(5, "4005999999"));
    p.SetStaleFrame({}, 0);
    Send(p, Frame(6, "105001"), 2500);
    EXPECT_EQ(Take(p, 2600), Frame(6, "105001"));
    EXPECT_TRUE(p.Violations().empty());
}

// A lost frame leaves no trace in the printer; a line cut under an answer
// leaves the command done, the answer's first bytes sent and the line gone.
TEST(SimFiscalPrinter, LostFrameAndLineCutUnderTheAnswer)
{
    sim::FiscalPrinter p;
    p.AddFault({"301701", sim::FaultKind::Lost});
    Send(p, Frame(1, "301701345678KJ12"), 0);
    EXPECT_EQ(Take(p, 60000), "");
    EXPECT_EQ(p.State().serial, "");
    EXPECT_EQ(p.FramesReceived(), 0);
    // The same number again is no repeat: the printer never saw the first.
    p.AddFault({"301701", sim::FaultKind::CutLine, 10});
    Send(p, Frame(1, "301701345678KJ12"), 60000);
    EXPECT_EQ(p.State().serial, "KJ12345678");
    EXPECT_EQ(Take(p, 60050), Frame(1, "301701345678KJ12").substr(0, 10));
    EXPECT_FALSE(p.LineClosed());
    EXPECT_EQ(Take(p, 60200), "");
    EXPECT_TRUE(p.LineClosed());
    EXPECT_TRUE(p.Violations().empty());
}

TEST(SimFiscalPrinter, LogsWhatTheHostDoesWrong)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* violation;
    } cases[] = {
        {"checksum", Frame(1, "421401", 1), "frame checksum wrong"},
        {"sequence repeated", Frame(1, "421401") + Frame(1, "421401"), "frame sequence 1 repeated"},
        {"unknown command", Frame(1, "999901"), "unknown command: 999901"},
        {"bad parameter",
         Frame(1,
               "401401"
               "7"),
         "bad parameters (training mode): 4014017"},
        {"stray byte", "Q", "unexpected byte outside a frame: 51"},
        {"no E",
         "\x02"
         "01X42140112\x03",
         "malformed frame"},
    };
    for (const auto& c : cases) {
        sim::FiscalPrinter p;
        Send(p, c.bytes, 0);
        auto v = p.Violations();
        EXPECT_NE(std::find(v.begin(), v.end(), c.violation), v.end()) << c.name;
    }
}

TEST(SimFiscalPrinter, PassThroughAndItsGaps)
{
    sim::FiscalPrinter p;
    Send(p, Frame(1, "10990100002000000"), 0);
    Take(p, 10);
    Send(p, std::string(20, 'L'), 20);
    EXPECT_EQ(p.State().logo.size(), 20u);
    // Announced bytes that never all come.
    Send(p, Frame(2, "10990100003000000"), 100);
    Take(p, 110);
    Send(p, std::string(10, 'L'), 120);
    p.Tick(5000);
    ASSERT_EQ(p.Violations().size(), 1u);
    EXPECT_EQ(p.Violations()[0], "pass-through ended early: 20 bytes missing");
    // A frame before the previous reply went out.
    sim::FiscalPrinter q;
    Send(q, Frame(1, "421401") + Frame(2, "421401"), 0);
    ASSERT_EQ(q.Violations().size(), 1u);
    EXPECT_EQ(q.Violations()[0], "frame sent before the reply to the previous one arrived");
}

TEST(SimFiscalPrinter, PtyWatchesTheLineSettings)
{
    sim::FiscalPrinter p;
    sim::FiscalPty pty(p);
    ASSERT_TRUE(pty.Start());
    int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B19200);
    ::cfsetospeed(&t, B19200);
    ::tcsetattr(fd, TCSANOW, &t);
    std::string f = Frame(1, "421401");
    ASSERT_EQ(::write(fd, f.data(), f.size()), static_cast<ssize_t>(f.size()));
    // The reply comes back, and the wrong speed is on record.
    pollfd pf{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&pf, 1, 5000), 1);
    char buf[64];
    EXPECT_GT(::read(fd, buf, sizeof buf), 0);
    ::close(fd);
    pty.Stop();
    ASSERT_FALSE(p.Violations().empty());
    EXPECT_EQ(p.Violations()[0], "line speed is not 57600 bit/s");
}
