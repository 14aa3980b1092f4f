/*
 * Talks to the simulated printer through InProcessPort, the way a program uses a serial port:
 * open, write, then read with a timeout. The clock is a FakeHost, so a read that waits moves
 * virtual time and not the test's own. Send does one write and one read and checks the result
 * codes; the tests build on it for closed ports, long waits, wrong line speeds and resets.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/fake_host.h"
#include "sim/bootloader/in_process_port.h"
#include "sim/bootloader/tests/sim_test_util.h"

using namespace qv::testing_support;
using sim::BootPrinter;
using sim::Fault;
using sim::FaultAction;
using sim::Frame;

namespace {

class InProcess : public ::testing::Test {
protected:
    InProcess() : scoped_(host_), port_(printer_) {}
    // Writes, then reads up to `readLength` bytes within `waitMs` and answers what came. Empty
    // `bytes` makes it a pure wait for a reply still under way.
    std::string Send(const std::string& bytes, int readLength, int waitMs)
    {
        int n = 0;
        EXPECT_EQ(port_.Write(bytes.data(), int(bytes.size()), &n), 0);
        EXPECT_EQ(n, int(bytes.size()));
        port_.TIMEOUTS.ReadTimeoutConstant = waitMs;
        std::string buf(std::size_t(readLength), '\0');
        const int result = port_.Read(buf.data(), readLength, &n);
        EXPECT_EQ(result, n == readLength ? 0 : 2) << "a short read answers 2";
        buf.resize(std::size_t(n));
        return buf;
    }

    // Order matters: `scoped_` is built from `host_` and `port_` from `printer_`, and members are
    // built in the order they are declared.
    qv::FakeHost host_;
    qv::ScopedHost scoped_;
    BootPrinter printer_;
    sim::InProcessPort port_;
};

TEST_F(InProcess, ClosedPortRefusesAndOpenPortTalks)
{
    // Starting from -1 shows that a refused write really sets the count to 0.
    int n = -1;
    char c = 0;
    EXPECT_EQ(port_.Write("x", 1, &n), qv::kPortNotOpen);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(port_.Read(&c, 1, &n), qv::kPortNotOpen);
    ASSERT_EQ(port_.Open(), 0);
    EXPECT_EQ(Send(Identify(1), 1, 50), B({0x20}));
    EXPECT_EQ(printer_.Log().back().frame, Frame::Identify);
}

TEST_F(InProcess, LongWaitsCostVirtualTimeOnly)
{
    ASSERT_EQ(port_.Open(), 0);
    printer_.AddFault({Frame::WriteModeEntry, -1, -1, 1, FaultAction::Late, 30500, ""});
    auto realStart = std::chrono::steady_clock::now();
    std::int64_t start = host_.NowMs();
    EXPECT_EQ(Send(kEntry, 3, 200), "") << "not yet";
    EXPECT_EQ(Send("", 3, 40000), Status(0x81));
    // The delay runs from the entry, so the first read's 200 ms count towards the 30500. Had the
    // second read used its full timeout, the total would be 40200.
    EXPECT_GE(host_.NowMs() - start, 30500);
    EXPECT_LT(host_.NowMs() - start, 30700) << "the read ends when the reply is there";
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2));
}

TEST_F(InProcess, MismatchedLineGarblesAndResetLineRestarts)
{
    ASSERT_EQ(port_.Open(), 0);
    // With the host at 19200 and the printer at 9600 the bytes must not get through intact.
    port_.SetHostLine({19200, 0});
    EXPECT_NE(Send(Identify(1), 1, 50), B({0x20}));
    port_.SetHostLine({9600, 0});
    EXPECT_EQ(Send(Identify(1), 1, 50), B({0x20}));
    EXPECT_TRUE(port_.Reset());
    EXPECT_EQ(Send(Identify(1), 1, 50), "") << "restarting";
    // The request sent during the restart is lost; after another 1000 ms the restart is over and a
    // new one is answered.
    host_.Advance(1000);
    EXPECT_EQ(Send(Identify(1), 1, 50), B({0x20}));
    EXPECT_EQ(port_.GetReceiveDataSize(), 0);
}

} // namespace
