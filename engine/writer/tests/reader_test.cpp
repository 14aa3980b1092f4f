// Reply reader and status wait on a port with scripted input and virtual time.
#include <gtest/gtest.h>

#include "engine/writer/commands.h"
#include "engine/writer/conversions.h"
#include "engine/writer/firm_writer.h"
#include "engine/writer/tests/script_port.h"
#include "platform/fake_host.h"

namespace qv {
namespace {

using testing_support::ScriptPort;

// Builds the string byte by byte, so zero bytes are kept; a plain literal converted to a string
// would stop at the first of them.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(char(b));
    return s;
}

// Puts a scripted port in place of the real component for the chosen interface, on a fake clock,
// so waits of many seconds pass without real delay. The port is open once the constructor has
// finished.
struct Rig {
    FakeHost host;
    ScopedHost scope{host};
    ScriptPort port;
    TFirmWriter engine;

    explicit Rig(int ifKind = kIfSerial)
    {
        engine.UseComponent(LinkOfInterface(ifKind), &port);
        TCommFile cf;
        cf.IF = ifKind;
        engine.SetCommSettings(cf);
        EXPECT_EQ(engine.OpenPort(), kStepOk);
    }
};

// The classes decide how a reply is read on: 0 is a flow byte, 1 a status complete in itself, 2
// opens an automatic status of four bytes, 3 opens a block that runs to a NUL, and 4 is any other
// single byte.
TEST(CommandFrames, ClassesAndFrames)
{
    EXPECT_EQ(ClassifyStatusByte(0x11), 0);
    EXPECT_EQ(ClassifyStatusByte(0x13), 0);
    EXPECT_EQ(ClassifyStatusByte(0x12), 1);
    EXPECT_EQ(ClassifyStatusByte(0x10), 2);
    EXPECT_EQ(ClassifyStatusByte('1'), 3);
    EXPECT_EQ(ClassifyStatusByte('_'), 3);
    EXPECT_EQ(ClassifyStatusByte('9'), 3);
    EXPECT_EQ(ClassifyStatusByte(0x20), 4);
    EXPECT_EQ(InitSequence().size(), 16u);
    EXPECT_EQ(WriteModeEntry().size(), 10u);
    EXPECT_EQ(WriteModeExit().size(), 11u);
    // The speed travels as a multiple of 2400: 115200 / 2400 is 48, the 0x30 in the frame.
    EXPECT_EQ(SpeedChange(115200 / 2400, 2), B({0x1C, 0x68, 0x00, 0x30, 0x02, 0x01, 0x01}));
    // The ID is the last byte of the query; 42 is 0x2A.
    EXPECT_EQ(WriteModeQuery(42), B({0x1C, 0x7C, 0x4D, 0xA2, 0x2A}));
    EXPECT_EQ(FormatThousands(1234567), "1,234,567");
    EXPECT_EQ(FormatThousands(1234), "1,234");
    EXPECT_EQ(FormatThousands(123), "123");
    EXPECT_EQ(FormatThousands(0), "0");
}

// The input is what arrives on the wire, and stored is what the reader must leave in the buffer,
// with flow bytes removed and the closing NUL kept.
struct ReplyCase {
    const char* name;
    int ifKind;
    std::string input;
    int kind;
    std::string stored;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplyTable : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTable, ReadsItsKindAndBytes)
{
    const ReplyCase& c = GetParam();
    Rig rig(c.ifKind);
    rig.port.Arrive(c.input);
    std::uint8_t buffer[kReplyBufferSize];
    // Starts at a value no case expects, so the silent cases show that the reader itself sets the
    // length to zero.
    std::uint32_t length = 99;
    EXPECT_EQ(rig.engine.ReadStatusReply(buffer, length), c.kind);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), c.stored);
}

// Flow bytes vanish wherever they stand: 0x11 '_' 'V' 0x13 '1' 0x11 0 is stored as '_' 'V' '1' 0,
// and in an automatic status they do not count towards its four bytes. A block whose NUL never
// comes gives kReplyNone with length zero, the same as silence.
INSTANTIATE_TEST_SUITE_P(
    ReadStatusReply, ReplyTable,
    ::testing::Values(
        ReplyCase{"single status", kIfSerial, B({0x12}), kReplyStatus, B({0x12})},
        ReplyCase{"other byte", kIfSerial, B({0x20}), kReplyByte, B({0x20})},
        ReplyCase{"NUL block", kIfSerial, B({'1', 'A', 0}), kReplyBlock, B({'1', 'A', 0})},
        ReplyCase{"automatic status", kIfSerial, B({0x10, 0, 0, 0}), kReplyAutoStatus, B({0x10, 0, 0, 0})},
        ReplyCase{"flow inside block", kIfSerial, B({0x11, '_', 'V', 0x13, '1', 0x11, 0}), kReplyBlock,
                  B({'_', 'V', '1', 0})},
        ReplyCase{"flow inside automatic status", kIfParallel, B({0x10, 0x11, 1, 2, 0x13, 3}), kReplyAutoStatus,
                  B({0x10, 1, 2, 3})},
        ReplyCase{"silence on serial", kIfSerial, "", kReplyNone, ""},
        ReplyCase{"silence on parallel", kIfParallel, "", kReplyNone, ""},
        ReplyCase{"silence on network", kIfEthernet, "", kReplyNone, ""},
        ReplyCase{"block that never ends", kIfSerial, std::string("_") + std::string(50, 'x'), kReplyNone, ""},
        ReplyCase{"USB status reply", kIfUsb, B({'1', 0x81, 0}), kReplyBlock, B({'1', 0x81, 0})},
        ReplyCase{"USB read opening with a flow byte", kIfUsb, B({0x11, '1', 0x81, 0x13, 0}), kReplyBlock,
                  B({'1', 0x81, 0})}));

TEST(ReadStatusReply, SilenceCostsTheTriesOfThePortKind)
{
    // Serial: two tries; parallel and network: eleven, 100 ms apart.
    const std::pair<int, std::int64_t> cases[] = {{kIfSerial, 300}, {kIfParallel, 2000}, {kIfEthernet, 2000}};
    for (auto [kind, limit] : cases) {
        Rig rig(kind);
        // Opening the port may already have read from it, so only the difference is counted.
        const int readsBefore = rig.port.reads;
        const std::int64_t t0 = rig.host.NowMs();
        EXPECT_EQ(rig.engine.ReadStatusByte(), -1);
        EXPECT_EQ(rig.port.reads - readsBefore, kind == kIfSerial ? 2 : 11);
        EXPECT_LE(rig.host.NowMs() - t0, limit);
    }
}

TEST(ReadStatusReply, LateByteEndsThePauseEarly)
{
    Rig rig(kIfParallel);
    // The byte arrives at 130 ms. Sitting out all eleven tries would take at least a second of
    // pauses, so the 250 ms limit shows that the reader stops as soon as something is there.
    rig.port.Arrive(B({0x20}), 130);
    const std::int64_t t0 = rig.host.NowMs();
    EXPECT_EQ(rig.engine.ReadStatusByte(), 0x20);
    EXPECT_LT(rig.host.NowMs() - t0, 250);
}

// The block is 3002 bytes with its NUL, more than the reader stores. The excess is taken off the
// port and dropped, the last place in the buffer still holds a NUL, and the next reply starts
// cleanly.
TEST(ReadStatusReply, LongBlockNeverOverrunsTheBuffer)
{
    Rig rig(kIfSerial);
    rig.port.Arrive(std::string("_") + std::string(3000, 'v') + std::string(1, '\0') + B({0x20}));
    // The 16 extra bytes are a guard zone filled with 0xEE; a write past kReplyBufferSize would
    // change the first of them.
    std::uint8_t buffer[kReplyBufferSize + 16];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    std::uint32_t length = 0;
    EXPECT_EQ(rig.engine.ReadStatusReply(buffer, length), kReplyBlock);
    EXPECT_EQ(length, std::uint32_t(kReplyBufferSize));
    EXPECT_EQ(buffer[kReplyBufferSize - 1], 0);
    EXPECT_EQ(buffer[kReplyBufferSize], 0xEE);
    // The reply after the long block is intact.
    EXPECT_EQ(rig.engine.ReadStatusReply(buffer, length), kReplyByte);
    EXPECT_EQ(buffer[0], 0x20);
}

// On USB one read takes everything that has arrived: the first byte is returned and the other two
// wait in StatusQueue for the following calls. Leftovers would be mistaken for the next reply,
// hence the drain has to clear the queue as well as the port.
TEST(ReadStatusReply, UsbQueueHandsOutTheRestOfARead)
{
    Rig rig(kIfUsb);
    rig.port.Arrive(B({'1', 0x81, 0}));
    EXPECT_EQ(rig.engine.ReadStatusByte(), '1');
    EXPECT_EQ(rig.engine.StatusQueue.Count(), 2u);
    EXPECT_EQ(rig.engine.ReadStatusByte(), 0x81);
    EXPECT_EQ(rig.engine.ReadStatusByte(), 0);
    // A drain also empties the queue.
    rig.port.Arrive(B({'1', 0x82, 0}));
    EXPECT_EQ(rig.engine.ReadStatusByte(), '1');
    rig.engine.Drain();
    EXPECT_EQ(rig.engine.StatusQueue.Count(), 0u);
}

// Unlike the status reader, this one returns 0x11 and 0x13 as ordinary bytes, and -1 once nothing
// more comes.
TEST(ReadByteRetry, KeepsFlowBytes)
{
    Rig rig(kIfSerial);
    rig.port.Arrive(B({0x11, 0x13}));
    EXPECT_EQ(rig.engine.ReadByteRetry(), 0x11);
    EXPECT_EQ(rig.engine.ReadByteRetry(), 0x13);
    EXPECT_EQ(rig.engine.ReadByteRetry(), -1);
}

struct WaitCase {
    const char* name;
    std::string input;
    int result;
};

// A notice far longer than any a printer sends, then a status.
std::string LongNotice()
{
    // The wait gives up on this notice although a well-formed status follows it.
    return std::string("9") + std::string(2000, 'n') + std::string(1, '\0') + B({'1', 0x81, 0});
}

void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class WaitTable : public ::testing::TestWithParam<WaitCase> {};

// WaitStatus returns the middle byte of a reply made of '1', the status and a NUL. Blocks opening
// with '9' are notices and are skipped until a status comes: '9' 'A' 0 '1' 0x84 0 gives 0x84.
// Anything else ends the wait with kWaitBadAnswer.
TEST_P(WaitTable, AnswersItsStatus)
{
    const WaitCase& c = GetParam();
    Rig rig;
    rig.port.Arrive(c.input);
    EXPECT_EQ(rig.engine.WaitStatus(30), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    WaitStatus, WaitTable,
    ::testing::Values(WaitCase{"plain status", B({'1', 0x82, 0}), 0x82},
                      WaitCase{"XON before the reply", B({0x11, '1', 0x81, 0}), 0x81},
                      WaitCase{"flow byte inside the reply", B({'1', 0x13, 0x84, 0x11, 0}), 0x84},
                      WaitCase{"notice before the status", B({'9', 'A', 'B', 'C', 0, '1', 0x82, 0}), 0x82},
                      WaitCase{"short notice held whole", B({'9', 'A', 0, '1', 0x84, 0}), 0x84},
                      WaitCase{"shortest notice", B({'9', 0, '1', 0xFF, 0}), 0xFF},
                      WaitCase{"two notices", B({'9', 'x', 'y', 'z', 0, '9', 0, '1', 0x01, 0}), 0x01},
                      WaitCase{"garbage", B({'X', 'Y', 'Z'}), kWaitBadAnswer},
                      WaitCase{"status without NUL", B({'1', 0x81, 'Z'}), kWaitBadAnswer},
                      WaitCase{"notice that never ends", LongNotice(), kWaitBadAnswer}));

// The notice comes in pieces 300 ms apart, so no single read sees it whole; the wait must keep
// skipping until its NUL and then still find the status at 900 ms.
TEST(WaitStatus, NoticeTrickleSkipsByteByByte)
{
    Rig rig;
    rig.port.Arrive(B({'9', 'a'}));
    rig.port.Arrive(B({'b'}), 300);
    rig.port.Arrive(B({0}), 600);
    rig.port.Arrive(B({'1', 0x82, 0}), 900);
    EXPECT_EQ(rig.engine.WaitStatus(30), 0x82);
}

// A notice that breaks off before its NUL counts as a bad answer, not as the plain silence that
// returns 0.
TEST(WaitStatus, SilentNoticeIsBad)
{
    Rig rig;
    rig.port.Arrive(B({'9', 'a', 'b'}));
    EXPECT_EQ(rig.engine.WaitStatus(30), kWaitBadAnswer);
}

// The argument is not always the wait in seconds: 2 waits two seconds, but 10 in state 0 and 0 in
// state 1 both wait thirty. The upper limits leave room for the last read to finish.
TEST(WaitStatus, SilenceEndsWithinItsDeadlineInEveryState)
{
    struct Case {
        std::uint32_t state;
        int n;
        std::int64_t min, max;
    };
    const Case cases[] = {
        {0, 10, 30000, 32500}, {2, 30, 30000, 32500}, {0, 2, 2000, 4000}, {2, 2, 2000, 4000}, {1, 0, 30000, 32500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " n " << c.n);
        Rig rig;
        std::vector<std::tuple<int, bool, int>> times;
        rig.engine.OnTime = [&](int s, bool v, int st) { times.emplace_back(s, v, st); };
        rig.engine.State = c.state;
        const std::int64_t t0 = rig.host.NowMs();
        EXPECT_EQ(rig.engine.WaitStatus(c.n), 0);
        const std::int64_t spent = rig.host.NowMs() - t0;
        EXPECT_GE(spent, c.min);
        EXPECT_LE(spent, c.max);
        EXPECT_FALSE(rig.engine.TimerIsOn());
        ASSERT_GE(times.size(), 3u);
        // The last report hides the time display, in state 0 as well.
        EXPECT_EQ(times.back(), std::make_tuple(0, false, 100));
        if (c.state != 0) {
            // The seconds shown count towards 30, so a short wait starts late in the count: with n
            // = 2 the first report is 30 - 2 + 1 = 29, and with 30 it is 1.
            EXPECT_EQ(times.front(), std::make_tuple(c.n == 2 ? 29 : 1, true, int(c.state)));
        }
    }
}

TEST(WaitStatus, StopRequestEndsTheWait)
{
    Rig rig;
    rig.host.onPump = [&] {
        // This is an absolute clock reading, so the half second before the stop relies on the fake
        // clock starting at 1000000.
        if (rig.host.NowMs() > 1000000 + 500)
            rig.engine.SetStopRequest(true);
    };
    const std::int64_t t0 = rig.host.NowMs();
    // A stop returns 0 just as silence does, so the result alone does not tell the two apart.
    EXPECT_EQ(rig.engine.WaitStatus(30), 0);
    EXPECT_LT(rig.host.NowMs() - t0, 1500);
}

TEST(WaitStatus, ClosedPortEndsTheWait)
{
    // The port closes under the wait, as a USB port does when its device is pulled.
    Rig rig(kIfUsb);
    rig.engine.State = 2;
    const std::int64_t t0 = rig.host.NowMs();
    // Closing from the pump makes the port disappear in the middle of the wait. The wait must
    // notice well before its thirty seconds and switch its timer off.
    rig.host.onPump = [&] {
        if (rig.host.NowMs() > t0 + 500)
            rig.port.Close();
    };
    EXPECT_EQ(rig.engine.WaitStatus(30), 0);
    EXPECT_LT(rig.host.NowMs() - t0, 1500);
    EXPECT_FALSE(rig.engine.TimerIsOn());
}

// Silence and a closed port switch the timer off, but a received status leaves it running for
// whatever the engine does next.
TEST(WaitStatus, TimerStaysOnAfterAStatus)
{
    Rig rig;
    rig.engine.State = 2;
    int ticks = 0;
    // Only visible reports add to the count, since false adds zero. The status comes at 2500 ms,
    // so the ticks at one and two seconds are the two expected.
    rig.engine.OnTime = [&](int, bool visible, int) { ticks += visible; };
    rig.port.Arrive(B({'1', 0x82, 0}), 2500);
    EXPECT_EQ(rig.engine.WaitStatus(30), 0x82);
    EXPECT_TRUE(rig.engine.TimerIsOn());
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(rig.engine.Seconds, 2u);
}

} // namespace
} // namespace qv
