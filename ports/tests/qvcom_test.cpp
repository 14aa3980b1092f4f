/*
 * Runs the serial port class against a real pseudo-terminal: the port opens the slave through the
 * port map, and the test plays the peer on the master. The fixture supplies the rig and a port in
 * direct mode without flow control; a test then changes settings, opens, moves bytes and checks
 * the result code together with the count. Settings that act at Open, such as the read time-outs,
 * must be set before it. The tests outside the fixture check the text for a failed open and the
 * fields written by the flow control presets.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/temp_dir.h"
#include "ports/open_failure.h"
#include "ports/qvcom.h"
#include "ports/tests/com_rig.h"

using namespace qv;
using qv::testing_support::ComRig;
using qv::testing_support::TempDir;

namespace {

// The port is declared after the rig and so is destroyed before the pty and the virtual-time host.
class ComOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.pty.Ok());
        com.SetPort(rig.PortIndex());
        com.SetRWMode(true);
        // Replaces the default preset, DTR_DSR, which relies on modem lines that a pty does not
        // have.
        com.SetFlowControls(NO_FLOW);
    }
    // A failed open is recorded as a fatal failure, but ASSERT returns from this helper only, so
    // the calling test goes on.
    void OpenOrFail() { ASSERT_EQ(com.Open(), 0); }

    ComRig rig;
    TQVCOM com;
};

// All 256 values include the control characters a terminal would normally act on, such as CR, XON,
// XOFF and the interrupt character, so this holds only while the line is raw.
TEST_F(ComOnPty, EveryByteValuePassesBothWays)
{
    OpenOrFail();
    const auto all = qv::testing_support::AllByteValues();
    int count = -1;
    ASSERT_EQ(com.Write(reinterpret_cast<const char*>(all.data()), 256, &count), 0);
    EXPECT_EQ(count, 256);
    EXPECT_EQ(rig.pty.Receive(256), all);

    std::vector<unsigned char> in(256, 0);
    com.TIMEOUTS.ReadTimeoutConstant = 3000;
    com.Close();
    OpenOrFail(); // read time-outs are taken at Open
    ASSERT_TRUE(rig.pty.Send(all));
    EXPECT_EQ(com.Read(reinterpret_cast<char*>(in.data()), 256, &count), 0);
    EXPECT_EQ(count, 256);
    EXPECT_EQ(in, all);
}

// The peer reads nothing until the port has been closed twice, so the bytes have to survive in the
// line: four from the first open and one from the second.
TEST_F(ComOnPty, BytesWrittenRightBeforeCloseReachThePeer)
{
    OpenOrFail();
    ASSERT_EQ(com.Write("last", 4, nullptr), 0);
    com.Close();
    OpenOrFail(); // a quick reopen (reconnect) keeps them too
    ASSERT_EQ(com.Write("!", 1, nullptr), 0);
    com.Close();
    const auto got = rig.pty.Receive(5);
    EXPECT_EQ(std::string(got.begin(), got.end()), "last!");
}

TEST_F(ComOnPty, ShortReadsEndAtTheDeadlineOrAfterQuiet)
{
    com.TIMEOUTS.ReadTimeoutConstant = 300;
    // The total read time is constant + multiplier x length, here 300 + 10 x 10 = 400 ms.
    com.TIMEOUTS.ReadTimeoutMultiplier = 10;
    OpenOrFail();
    char buf[10];
    int count = -1;
    auto start = MonotonicMs();
    // 2 is the code for a read that ended short; the count tells how much came, here nothing.
    EXPECT_EQ(com.Read(buf, 10, &count), 2);
    EXPECT_EQ(count, 0);
    auto took = MonotonicMs() - start;
    EXPECT_GE(took, 350); // 300 + 10 x 10, less a little rounding
    EXPECT_LT(took, 5000);

    // Bytes came, then the line went quiet: the read ends well before its total.
    com.Close();
    // The total is now 30000 + 10 x 10 = 30100 ms, so ending below 20000 ms can only come from the
    // quiet rule.
    com.TIMEOUTS.ReadTimeoutConstant = 30000;
    OpenOrFail();
    ASSERT_TRUE(rig.pty.Send({'a', 'b', 'c'}));
    start = MonotonicMs();
    EXPECT_EQ(com.Read(buf, 10, &count), 2);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(buf[2], 'c');
    EXPECT_LT(MonotonicMs() - start, 20000);
}

TEST_F(ComOnPty, AReplyPacedAtTheLineRateIsReadWhole)
{
    // At 300 bit/s a byte takes 33 ms, far above the nominal 1 ms interval:
    // the quiet rule must wait for the next byte of the reply.
    com.SetBaudRate(BR____300);
    com.TIMEOUTS.ReadTimeoutConstant = 20000;
    OpenOrFail();
    std::thread peer([&] {
        // Eight bytes with 15 ms gaps: longer than the nominal interval but within the 33 ms that
        // one byte takes at this rate.
        for (unsigned char b = 1; b <= 8; ++b) {
            rig.pty.Send({b});
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    });
    char buf[8];
    int count = -1;
    EXPECT_EQ(com.Read(buf, 8, &count), 0);
    EXPECT_EQ(count, 8);
    // Joined before the test returns, because the thread uses the rig and a thread destroyed while
    // still joinable ends the process.
    peer.join();
}

TEST_F(ComOnPty, LineSettingsChangeOnTheOpenPort)
{
    // There is no line to apply the settings to, so the call answers false.
    EXPECT_FALSE(com.SetupCommState()); // closed
    OpenOrFail();
    // Reads the settings back through the master, which on Linux reports those of the slave. Only
    // the PARODD and CMSPAR bits are kept, so the other control flags do not affect the
    // comparison.
    auto seen = [&] {
        LineSettings s;
        EXPECT_TRUE(SerialLine::SettingsOf(rig.pty.Master(), s));
        termios tio{};
        ::tcgetattr(rig.pty.Master(), &tio);
        return std::make_pair(s.baud, tio.c_cflag & (PARODD | CMSPAR));
    };
    EXPECT_EQ(seen(), std::make_pair(19200, tcflag_t(0)));

    // The two flags tell the parities apart: odd is PARODD, space is CMSPAR, mark is both and even
    // is neither.
    const struct {
        eBaudRate rate;
        eParity parity;
        int baud;
        tcflag_t flags;
    } cases[] = {
        {BR_115200, OddParity, 115200, PARODD},
        {BR__14400, MarkParity, 14400, PARODD | CMSPAR},
        {BR_256000, SpaceParity, 256000, CMSPAR},
        {BR__56000, EvenParity, 56000, 0},
    };
    for (const auto& c : cases) {
        // The setters change what the port holds; SetupCommState then puts it on the line.
        com.SetBaudRate(c.rate);
        com.SetParity(c.parity);
        ASSERT_TRUE(com.SetupCommState()) << c.baud;
        EXPECT_EQ(seen(), std::make_pair(c.baud, c.flags));
    }

    // Refused settings leave the line as it was.
    com.SetBaudRate(BR___9600);
    // The 9600 set just before is valid by itself, but it is refused along with the byte size: the
    // line stays at the 56000 of the last row.
    com.SetByteSize(BS__4);
    EXPECT_FALSE(com.SetupCommState());
    EXPECT_EQ(seen().first, 56000);
    // Back to a valid size, so that the stop bits are the only reason left for the next refusal.
    com.SetByteSize(BS__8);
    com.SetStopBits(One5StopBits);
    EXPECT_FALSE(com.SetupCommState());
    EXPECT_EQ(seen().first, 56000);
    EXPECT_TRUE(com.GetIsOpen());
}

TEST_F(ComOnPty, OpenFailuresAnswerTheirCodes)
{
    // A name the map points nowhere, and a number with no device at all.
    rig.map.Link("COM3", "/nonexistent/ttyQV3");
    com.SetPort(COM3);
    EXPECT_EQ(com.Open(), 1);
    // Counted from zero: 127 is COM128, the name linked on the next line.
    com.SetPort(127);
    rig.map.Link("COM128", "/nonexistent/ttyQV128");
    EXPECT_EQ(com.Open(), 1);
    // A device that cannot be opened is told by the code alone; the message box belongs to refused
    // line settings.
    EXPECT_TRUE(rig.host.boxes.empty());

    // Line settings Linux cannot make: 5, with the plain box, and the port stays closed.
    com.SetPort(rig.PortIndex());
    com.SetByteSize(BS__4);
    EXPECT_EQ(com.Open(), 5);
    ASSERT_EQ(rig.host.boxes.size(), 1u);
    EXPECT_EQ(rig.host.boxes[0].text, "Error SetupCommState()");
    EXPECT_TRUE(rig.host.boxes[0].plain);
    EXPECT_FALSE(com.GetIsOpen());

    // ...and released: the next open succeeds.
    com.SetByteSize(BS__8);
    EXPECT_EQ(com.Open(), 0);
}

// The second port object is refused with the EBUSY text while the first holds the device, and it
// can open once the first has closed.
TEST_F(ComOnPty, ASecondOpenOfTheSamePortIsRefused)
{
    OpenOrFail();
    TQVCOM other;
    other.SetPort(rig.PortIndex());
    other.SetRWMode(true);
    EXPECT_EQ(other.Open(), 1);
    EXPECT_FALSE(other.GetIsOpen());
    EXPECT_EQ(other.OpenFailure, std::strerror(EBUSY));
    com.Close();
    EXPECT_EQ(other.Open(), 0);
}

// The error code is passed in, so no real refusal is needed: the text is chosen from the code and
// from the mode and group of the device. The group's name is looked up from the file, so the test
// works under whatever group runs it.
TEST(OpenFailureText, APermissionErrorNamesTheDevicesGroupOnlyWhenTheGroupMayUseIt)
{
    TempDir dir;
    const std::string device = dir.Write("ttyQV0", "");
    const std::string link = dir / "COM1";
    ::symlink(device.c_str(), link.c_str());
    struct stat st {};
    ASSERT_EQ(::stat(device.c_str(), &st), 0);
    const group* g = ::getgrgid(st.st_gid);
    ASSERT_NE(g, nullptr);
    const std::string hint = std::string("Permission denied: the device belongs to group ") + g->gr_name
        + "; add your user to it";
    // The hint needs both group bits: 0660 gives it, while 0640 and 0620 each lack one.
    const struct {
        mode_t mode;
        std::string said;
    } rows[] = {
        {0660, hint},                // the group reads and writes: joining it helps
        {0600, "Permission denied"}, // only the owner: joining would not help
        {0640, "Permission denied"}, // the group may read but not write
        {0620, "Permission denied"}, // the group may write but not read
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        ASSERT_EQ(::chmod(device.c_str(), row.mode), 0);
        // The link the port map gives is followed to the device.
        EXPECT_EQ(OpenFailureText(link, EACCES), row.said);
    }
    // Other errors get the system's text without the hint, and so does a path whose group cannot
    // be looked up.
    EXPECT_EQ(OpenFailureText(link, ENOENT), "No such file or directory");
    EXPECT_EQ(OpenFailureText(dir / "missing", EACCES), "Permission denied");
}

// The handler is installed from the start, yet the first write leaves no event because debug
// printing is still off.
TEST_F(ComOnPty, DebugEventCarriesTheBytesOnlyWhenSwitchedOn)
{
    com.TIMEOUTS.ReadTimeoutConstant = 2000;
    OpenOrFail();
    std::vector<std::pair<std::string, int>> events;
    com.OnDebugPrint = [&](TQVCCC*, const char* p, int n, int type) { events.emplace_back(std::string(p, n), type); };

    ASSERT_EQ(com.Write("off", 3, nullptr), 0);
    rig.pty.Receive(3);
    com.SetDebugPrint(true);
    // The length of 4 counts the NUL in the middle; the event must carry it and the x behind it.
    ASSERT_EQ(com.Write("on\0x", 4, nullptr), 0);
    rig.pty.Receive(4);
    ASSERT_TRUE(rig.pty.Send({'r', 0xFF}));
    char buf[2];
    ASSERT_EQ(com.Read(buf, 2, nullptr), 0);

    ASSERT_EQ(events.size(), 2u);
    // The last number is the direction: 0 for bytes written, 1 for bytes read.
    EXPECT_EQ(events[0], std::make_pair(std::string("on\0x", 4), 0));
    EXPECT_EQ(events[1], std::make_pair(std::string("r\xFF", 2), 1));
}

TEST_F(ComOnPty, ALineErrorEndsReadAndWriteWith4)
{
    // Far above the 20000 ms checked below, so a read that merely timed out would fail the test.
    com.TIMEOUTS.ReadTimeoutConstant = 30000;
    OpenOrFail();
    rig.pty.CloseMaster(); // the far end hangs up
    char buf[4];
    int count = -1;
    const auto start = MonotonicMs();
    EXPECT_EQ(com.Read(buf, 4, &count), 4);
    EXPECT_EQ(count, 0);
    EXPECT_LT(MonotonicMs() - start, 20000);
    // Nothing will pass any more: the port is closed, as a pulled USB printer's is.
    EXPECT_FALSE(com.GetIsOpen());
    count = -1;
    // The read closed the port, so the write is answered as on any closed port and no longer with
    // 4.
    EXPECT_EQ(com.Write("abc", 3, &count), kPortNotOpen);
    EXPECT_EQ(count, 0);
}

// The same hang-up noticed first by a write: it answers 4 and closes the port, and the read after
// it finds the port not open.
TEST_F(ComOnPty, AWriteIntoAHungUpLineEndsWith4AndClosesThePort)
{
    OpenOrFail();
    rig.pty.CloseMaster();
    int count = -1;
    EXPECT_EQ(com.Write("abc", 3, &count), 4);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(com.GetIsOpen());
    char buf[1];
    EXPECT_EQ(com.Read(buf, 1, &count), kPortNotOpen);
}

// Zero for both write time-outs must not mean giving up at once: the port has to allow for the
// time the block needs on the line, about 23 s for 256 KiB at 115200 bit/s with ten bits a byte.
TEST_F(ComOnPty, AWriteTheLineCanCarryIsNotCutShortByZeroTimeOuts)
{
    com.TIMEOUTS.WriteTimeoutConstant = 0;
    com.TIMEOUTS.WriteTimeoutMultiplier = 0;
    com.SetBaudRate(BR_115200);
    OpenOrFail();
    // More than the pty holds: the write waits for the peer, which starts late.
    const std::vector<char> block(256 * 1024, 'w');
    std::size_t received = 0;
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        received = rig.pty.Receive(block.size(), 20000).size();
    });
    int count = -1;
    EXPECT_EQ(com.Write(block.data(), int(block.size()), &count), 0);
    EXPECT_EQ(count, int(block.size()));
    // Joined before received is read: the peer thread writes it, and the join makes its value
    // visible here.
    peer.join();
    EXPECT_EQ(received, block.size());
}

// With the output suspended nothing can leave, so the write ends with 3, the code for a time-out,
// and counts none of the four bytes as written.
TEST_F(ComOnPty, AWriteHeldBackGivesUpWith3)
{
    // A plain descriptor on the line, opened first (no lock), suspends its output.
    const int other = ::open(rig.pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    com.TIMEOUTS.WriteTimeoutConstant = 0;
    com.TIMEOUTS.WriteTimeoutMultiplier = 0;
    com.SetBaudRate(BR_256000);
    OpenOrFail();
    ASSERT_EQ(::tcflow(other, TCOOFF), 0);
    int count = -1;
    const auto start = MonotonicMs();
    EXPECT_EQ(com.Write("late", 4, &count), 3);
    EXPECT_EQ(count, 0);
    EXPECT_LT(MonotonicMs() - start, 10000);
    ::tcflow(other, TCOON);
    com.Close();
    ::close(other);
}

TEST_F(ComOnPty, ThreadedModeReportsArrivalsAndStopsOnClose)
{
    std::mutex m;
    std::condition_variable cv;
    int reported = 0;
    // Runs on the port's reader thread, hence the mutex around reported. It keeps the last number
    // reported and does not add them up.
    com.OnReceived = [&](TQVCCC*, int n) {
        std::lock_guard<std::mutex> lock(m);
        reported = n;
        cv.notify_all();
    };
    com.SetRWMode(false);
    com.TIMEOUTS.ReadTimeoutConstant = 2000;
    OpenOrFail();
    ASSERT_TRUE(rig.pty.Send({1, 2, 3}));
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return reported == 3; }));
    }
    // The report took nothing away: the three bytes still wait to be read.
    EXPECT_EQ(com.GetReceiveDataSize(), 3);
    char buf[3];
    EXPECT_EQ(com.Read(buf, 3, nullptr), 0); // the reader still takes the bytes from the line
    // Close has to come before the test returns, because the handler uses locals of this function
    // while the port lives on in the fixture.
    EXPECT_EQ(com.Close(), 0);
}

TEST_F(ComOnPty, FindListsMappedDevicesWithoutOpeningThem)
{
    OpenOrFail(); // held: Find must neither fail on it nor disturb it
    rig.map.Link("COM2", "/nonexistent/ttyQV2");
    // Filled with 99 so that entries written by Find can be told from untouched ones. Entry n
    // becomes n for a device that is there and -1 otherwise: COM7 gives list[6] = 6, and COM2,
    // mapped to a missing path, gives list[1] = -1.
    std::vector<int> list(TQVCOM::kFindEntries, 99);
    com.Find(list.data());
    EXPECT_EQ(list[rig.com - 1], rig.com - 1);
    EXPECT_EQ(list[1], -1);
    EXPECT_TRUE(com.GetIsOpen());
    // Find leaves the port's own number and its open line as they were, so the write below still
    // works.
    EXPECT_EQ(com.Port, rig.PortIndex());
    EXPECT_EQ(com.Write("z", 1, nullptr), 0);
}

// Each row names a preset and the handshake fields it must leave behind; the rows run on one
// object, so a field left over from the row before would show up.
TEST(ComSettings, FlowPresetsWriteTheirFields)
{
    TQVCOM com;
    EXPECT_EQ(com.GetFlowControls(), DTR_DSR);
    const struct {
        eFlowControls preset;
        bool cts, dsr, outX, inX;
        efDtrControl dtr;
        efRtsControl rts;
        bool sens;
    } rows[] = {
        {DTR_DSR, false, true, false, false, Dtr_Control_Handshake, Rts_Control_Disable, false},
        {NO_FLOW, false, false, false, false, Dtr_Control_Disable, Rts_Control_Disable, false},
        {RTS_CTS, true, false, false, false, Dtr_Control_Disable, Rts_Control_Handshake, false},
        {XON_XOFF, false, false, true, true, Dtr_Control_Disable, Rts_Control_Disable, false},
        {DTRDSR_OR_XONXOFF, false, true, true, true, Dtr_Control_Handshake, Rts_Control_Disable, false},
        {DTRDSR_OR_RTSCTS, true, true, false, false, Dtr_Control_Handshake, Rts_Control_Handshake, true},
        {RTSCTS_OR_XONXOFF, true, false, true, true, Dtr_Control_Disable, Rts_Control_Handshake, false},
    };
    for (const auto& r : rows) {
        // Overwritten before each preset to show that even those without XON/XOFF flow set both
        // characters.
        com._DCB.XonChar = com._DCB.XoffChar = 'x';
        com.SetFlowControls(r.preset);
        const T_DCB& d = com._DCB;
        EXPECT_EQ(d.fOutxCtsFlow, r.cts) << int(r.preset);
        EXPECT_EQ(d.fOutxDsrFlow, r.dsr) << int(r.preset);
        EXPECT_EQ(d.fOutX, r.outX) << int(r.preset);
        EXPECT_EQ(d.fInX, r.inX) << int(r.preset);
        EXPECT_EQ(d.fDtrControl, r.dtr) << int(r.preset);
        EXPECT_EQ(d.fRtsControl, r.rts) << int(r.preset);
        EXPECT_EQ(d.fDsrSensitivity, r.sens) << int(r.preset);
        EXPECT_EQ(d.XonChar, 0x11);
        EXPECT_EQ(d.XoffChar, 0x13);
        EXPECT_EQ(com.GetFlowControls(), r.preset);
    }
    // SET_DCB keeps the flow fields and still sets the XON/XOFF characters.
    const T_DCB before = com._DCB;
    com._DCB.XonChar = com._DCB.XoffChar = 'x';
    // The last row left CTS flow and XON/XOFF output on, so fields reset by SET_DCB would differ
    // from the copy.
    com.SetFlowControls(SET_DCB);
    EXPECT_EQ(com._DCB.fOutxCtsFlow, before.fOutxCtsFlow);
    EXPECT_EQ(com._DCB.fOutX, before.fOutX);
    EXPECT_EQ(com._DCB.fRtsControl, before.fRtsControl);
    EXPECT_EQ(com._DCB.XonChar, 0x11);
    EXPECT_EQ(com.GetFlowControls(), SET_DCB);
}

} // namespace
