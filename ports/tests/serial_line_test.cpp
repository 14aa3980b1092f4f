/*
 * Runs a serial line over a pseudo-terminal: the line holds the slave end, and the tests act as
 * the far device through the master. Bytes are sent across in both directions, and settings
 * applied to the line are read back from the master. Timing checks use the real monotonic clock
 * with wide margins, so a busy machine does not fail them. The last test opens its own line
 * because it needs one that has never been opened.
 */
#include <gtest/gtest.h>

#include <termios.h>

#include "platform/host.h"
#include "platform/pty_pair.h"
#include "ports/serial_line.h"

using qv::LineSettings;
using qv::SerialLine;
using qv::testing_support::PtyPair;

class SerialLineOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        std::string error;
        ASSERT_TRUE(line.Open(pty.SlavePath(), &error)) << error;
    }
    // Declared before line, so the line is destroyed first, while its terminal still exists.
    PtyPair pty;
    SerialLine line;
};

TEST_F(SerialLineOnPty, EveryByteValuePassesBothWays)
{
    // All 256 values only survive on a raw line. Usual terminal handling would turn a line feed
    // into two bytes or take 0x03 as an interrupt.
    const auto all = qv::testing_support::AllByteValues();
    ASSERT_EQ(line.Write(all.data(), 256, 2000), 256);
    EXPECT_EQ(pty.Receive(256), all);

    ASSERT_TRUE(pty.Send(all));
    std::vector<unsigned char> in(256, 0);
    EXPECT_EQ(line.Read(in.data(), 256, 3000, 0), 256);
    EXPECT_EQ(in, all);
}

TEST_F(SerialLineOnPty, ShortReadEndsAtItsDeadline)
{
    ASSERT_TRUE(pty.Send({1, 2, 3}));
    unsigned char buf[10];
    const auto start = qv::MonotonicMs();
    // A total of 300 ms with an interval of 0 waits the whole time for the missing seven bytes,
    // then returns the three it has, not an error.
    EXPECT_EQ(line.Read(buf, 10, 300, 0), 3);
    const auto took = qv::MonotonicMs() - start;
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 5000);

    // The interval rule ends a read long before its total once the line is quiet.
    ASSERT_TRUE(pty.Send({4, 5}));
    const auto start2 = qv::MonotonicMs();
    EXPECT_EQ(line.Read(buf, 10, 20000, 50), 2);
    EXPECT_LT(qv::MonotonicMs() - start2, 10000);
    EXPECT_EQ(buf[1], 5);
}

TEST_F(SerialLineOnPty, HangUpEndsTheReadWithAnError)
{
    ASSERT_TRUE(pty.Send({9}));
    unsigned char buf[4];
    // Reading the one byte first shows the line works and empties it, so partial must be 0 after
    // the hang-up.
    ASSERT_EQ(line.Read(buf, 1, 2000, 0), 1);
    pty.CloseMaster();
    int partial = -1;
    const auto start = qv::MonotonicMs();
    EXPECT_EQ(line.Read(buf, 4, 20000, 0, &partial), -1);
    EXPECT_EQ(partial, 0);
    EXPECT_LT(qv::MonotonicMs() - start, 10000);
}

TEST_F(SerialLineOnPty, SettingsAreSeenFromTheMaster)
{
    // A pty keeps the speed, the stop bits and the parity kind (PARODD, CMSPAR);
    // its driver forces 8 data bits and clears the parity enable.
    const struct {
        int baud, dataBits, parity, stopBits;
        tcflag_t parityFlags;
    } cases[] = {
        {9600, 8, 1, 0, PARODD}, {14400, 8, 3, 2, PARODD | CMSPAR}, {57600, 7, 4, 0, CMSPAR}, {256000, 8, 2, 0, 0},
        {128000, 5, 0, 1, 0},    {2400, 6, 1, 2, PARODD},           {19200, 8, 0, 0, 0},
    };
    for (const auto& c : cases) {
        LineSettings s;
        s.baud = c.baud;
        s.dataBits = c.dataBits;
        s.parity = c.parity;
        s.stopBits = c.stopBits;
        ASSERT_TRUE(line.Apply(s)) << c.baud;
        LineSettings seen;
        ASSERT_TRUE(SerialLine::SettingsOf(pty.Master(), seen));
        EXPECT_EQ(seen.baud, c.baud);
        // Linux has one flag for both one and a half and two stop bits, and the data bits that
        // would tell them apart are forced to 8 here, so only zero against non-zero can be
        // compared.
        EXPECT_EQ(seen.stopBits != 0, c.stopBits != 0) << c.baud;
        termios tio{};
        ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);
        EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), c.parityFlags) << c.baud;
    }

    // What a UART under Linux cannot make is refused.
    const struct {
        int dataBits, stopBits;
    } refused[] = {{4, 0}, {8, 1}, {5, 2}};
    // Four data bits are too few, one and a half stop bits do not go with eight data bits, and two
    // do not go with five.
    for (const auto& r : refused) {
        LineSettings s;
        s.dataBits = r.dataBits;
        s.stopBits = r.stopBits;
        EXPECT_FALSE(line.Apply(s)) << r.dataBits << "/" << r.stopBits;
    }
}

TEST_F(SerialLineOnPty, EveryParityIsAcceptedWhateverCameBefore)
{
    // On a pty, asking for even parity on a line without parity changes
    // nothing the driver keeps; that must still count as applied.
    const int sequence[] = {0, 1, 2, 1, 0, 2, 2, 0, 3, 4, 2, 0};
    for (int parity : sequence) {
        LineSettings s;
        s.baud = 9600;
        s.parity = parity;
        EXPECT_TRUE(line.Apply(s)) << "parity " << parity;
    }
}

TEST_F(SerialLineOnPty, SecondOpenIsRefusedUntilTheFirstCloses)
{
    SerialLine second;
    std::string error;
    EXPECT_FALSE(second.Open(pty.SlavePath(), &error));
    EXPECT_FALSE(error.empty());
    line.Close();
    // The refused object is used again, so a failed open must leave it fit for another try, and
    // Close must give up the claim on the device.
    EXPECT_TRUE(second.Open(pty.SlavePath(), &error)) << error;
}

TEST(SerialLine, MissingDeviceAndPseudoTerminalModemLines)
{
    SerialLine line;
    EXPECT_FALSE(line.Open("/nonexistent/ttyQV0"));
    EXPECT_FALSE(line.IsOpen());
    unsigned char b;
    EXPECT_EQ(line.Read(&b, 1, 10, 0), -1);
    EXPECT_EQ(line.Write(&b, 1, 10), -1);

    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(line.Open(pty.SlavePath()));
    EXPECT_FALSE(line.HasModemLines());
    // A terminal without modem lines has to report failure, not pretend that DTR was raised.
    EXPECT_FALSE(line.SetDtr(true));
}
