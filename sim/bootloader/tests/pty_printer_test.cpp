/*
 * Runs the printer behind a real pseudo-terminal and talks to its slave side with ordinary POSIX
 * calls, as a program would to a serial device. The printer side reads the slave's speed and
 * garbles traffic when it differs from its own, so each test sets raw mode and a matching speed
 * before it expects clean replies. PtyLink holds the printer and the open descriptor for the tests
 * on real time; the last test hands the printer a clock of its own.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "platform/host.h"
#include "ports/line_speed.h"
#include "sim/bootloader/pty_printer.h"
#include "sim/bootloader/tests/sim_test_util.h"

using namespace qv::testing_support;

namespace {

class PtyLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(printer_.Start(&error)) << error;
        // O_NOCTTY keeps the pty from becoming the test's controlling terminal, and O_NONBLOCK
        // lets a read without data return at once.
        fd_ = ::open(printer_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd_, 0);
        SetSpeed(B9600);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, and then `fd_` may still be -1.
        if (fd_ >= 0)
            ::close(fd_);
        printer_.Stop();
    }
    // Raw mode is needed because a terminal by default echoes, waits for line ends and translates
    // some bytes, which would spoil binary frames. The ASSERT macros require a function that
    // returns void.
    void SetSpeed(speed_t code)
    {
        termios t{};
        ASSERT_EQ(::tcgetattr(fd_, &t), 0);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, code);
        ::cfsetospeed(&t, code);
        ASSERT_EQ(::tcsetattr(fd_, TCSANOW, &t), 0);
    }
    void Send(const std::string& bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Reads until `n` bytes came or the wait ran out.
    std::string Receive(std::size_t n, int waitMs = 5000)
    {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            // Short 50 ms polls let the loop look at the deadline again. The read is capped at
            // what is still missing, so surplus bytes stay for the next Receive.
            if (::poll(&p, 1, 50) > 0) {
                char buf[256];
                ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - got.size()));
                if (r > 0)
                    got.append(buf, std::size_t(r));
            }
        }
        return got;
    }

    sim::PtyPrinter printer_{sim::BootOptions{}, sim::PtyOptions{true, {}}};
    int fd_ = -1;
};

TEST_F(PtyLink, QueriesSpeedChangeAndEchoAcrossThePty)
{
    EXPECT_EQ(printer_.HostLine().baud, 9600);
    Send(Identify(1));
    EXPECT_EQ(Receive(1), B({0x20}));

    SetSpeed(B19200);
    // No byte has been sent since the change, so the new speed comes from the terminal settings
    // and not from traffic.
    EXPECT_EQ(printer_.HostLine().baud, 19200) << "the master sees the slave's speed";
    Send(Identify(1));
    EXPECT_NE(Receive(1, 300), B({0x20})) << "garbled while the speeds differ";
    SetSpeed(B9600);

    Send(kEntry);
    EXPECT_EQ(Receive(3), Status(0x81));
    Send(Speed(48, 1));
    // The reply to the speed change still comes at 9600, so it must be read before the host
    // switches. The echo of the pair 1, 1 then proves that both sides run at 115200.
    EXPECT_EQ(Receive(3), Status(0x81));
    SetSpeed(B115200);
    Send(B({1, 1}));
    EXPECT_EQ(Receive(2), B({1, 1}));
    // With hands the running BootPrinter to the callback and passes back what it returns.
    EXPECT_EQ(printer_.With([](sim::BootPrinter& p) { return p.Line().baud; }), 115200);
}

TEST_F(PtyLink, PacingHoldsBytesToTheLineRate)
{
    auto start = std::chrono::steady_clock::now();
    // 483 bytes of 10 bits each take about 503 ms at 9600 bit/s; the 400 ms bound leaves some
    // slack. The zeros are ignored by the printer, so one reply comes back.
    Send(std::string(480, '\0') + Identify(1)); // about half a second at 9600 bit/s
    EXPECT_EQ(Receive(1), B({0x20}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

TEST_F(PtyLink, ThePrinterOutlivesTheProgramClosingItsPort)
{
    ::close(fd_);
    // Storing the new descriptor in `fd_` lets TearDown close it. SetSpeed is not called again,
    // because the speed and raw mode have to survive the close.
    fd_ = ::open(printer_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd_, 0);
    EXPECT_EQ(printer_.HostLine().baud, 9600) << "settings stay with the port";
    Send(Identify(1));
    EXPECT_EQ(Receive(1), B({0x20}));
}

TEST(PtyOddSpeed, RatesWithoutAConstantAreSeenToo)
{
    sim::BootOptions o;
    // The termios speed constants skip 14400, so the speed has to be set and read back by other
    // means than SetSpeed uses.
    o.line.baud = 14400;
    sim::PtyPrinter printer(o, sim::PtyOptions{});
    ASSERT_TRUE(printer.Start());
    int fd = ::open(printer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(printer.HostLine().baud, 14400) << "the slave starts at the printer's speed";
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    ASSERT_TRUE(qv::SetLineSpeed(fd, 14400));
    std::string q = Identify(1);
    ASSERT_EQ(::write(fd, q.data(), q.size()), ssize_t(q.size()));
    std::string got;
    // Up to 500 tries with 10 ms between them give the reply about five seconds.
    for (int i = 0; i < 500 && got.empty(); ++i) {
        char c = 0;
        if (::read(fd, &c, 1) == 1)
            got += c;
        else
            ::usleep(10000);
    }
    EXPECT_EQ(got, B({0x20}));
    ::close(fd);
}

TEST(PtyVirtualTime, ThePrinterCanRunOnATestsClock)
{
    sim::SharedClock clock;
    clock.Set(5000);
    sim::PtyPrinter printer(sim::BootOptions{}, sim::PtyOptions{false, clock.Fn()});
    std::string error;
    ASSERT_TRUE(printer.Start(&error)) << error;
    printer.With([](sim::BootPrinter& p) {
        p.AddFault({sim::Frame::WriteModeEntry, -1, -1, 1, sim::FaultAction::Late, 31000, ""});
    });
    int fd = ::open(printer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    ASSERT_EQ(::write(fd, kEntry.data(), kEntry.size()), ssize_t(kEntry.size()));
    auto logged = [&] { return printer.With([](sim::BootPrinter& p) { return p.Log().size(); }); };
    // The clock may move only after the printer has logged the entry. If it jumped first, the
    // entry would be taken at 36000 and its reply would fall due at 67000, which this clock does
    // not reach.
    for (int i = 0; i < 500 && logged() == 0; ++i)
        ::usleep(10000);
    ASSERT_EQ(logged(), 1u);
    clock.Set(5000 + 31000);
    std::string got;
    for (int i = 0; i < 500 && got.size() < 3; ++i) {
        char buf[8];
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r > 0)
            got.append(buf, std::size_t(r));
        else
            ::usleep(10000);
    }
    EXPECT_EQ(got, Status(0x81));
    ::close(fd);
}

} // namespace
