// The parallel port against a pseudo-terminal standing in for /dev/lp0.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake_host.h"
#include "ports/qvlpt.h"
#include "ports/tests/pty_device.h"

using namespace qv;
using qv::testing_support::PtyDevice;

namespace {

// The port is declared last and so is destroyed before its pty and map. Its number is left at the
// default, which is LPT1.
struct LptRig : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        map.Link("LPT1", pty.SlavePath());
    }
    qv::testing_support::ScopedPortMap map;
    PtyDevice pty;
    TQVLPT lpt;
};

} // namespace

TEST_F(LptRig, SynchronousWriteAndReadWithRaisedWriteConstant)
{
    // In order: read multiplier, read constant, write multiplier, write constant. Open raises the
    // write constant of 500 to 2000.
    lpt.TIMEOUTS = {5, 50, 5, 500};
    lpt.SetRWMode(true);
    ASSERT_EQ(lpt.Open(), 0);
    EXPECT_EQ(lpt.TIMEOUTS.WriteTimeoutConstant, 2000);
    EXPECT_EQ(lpt.Open(), 0);

    // The explicit length is needed because of the NUL at the second place, where a plain C string
    // would end.
    const std::string frame("\x1b\x00\xff\r\nbin", 8);
    int written = -1;
    EXPECT_EQ(lpt.Write(frame.data(), static_cast<int>(frame.size()), &written), 0);
    EXPECT_EQ(written, 8);
    EXPECT_EQ(pty.Take(8), frame); // raw: no CR/LF mapping, NUL and 0xFF pass

    pty.Send("OK");
    char buf[10];
    int got = -1;
    // A read that gets all it asked for answers 0; the one below gets 3 of 10 bytes and answers 2
    // with the count 3.
    EXPECT_EQ(lpt.Read(buf, 2, &got), 0);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(std::string(buf, 2), "OK");
    pty.Send("abc");
    EXPECT_EQ(lpt.Read(buf, 10, &got), 2);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(lpt.Read(buf, 10, nullptr), 2); // nothing: ends at the read time-out

    // The pty gives no printer status, reset or device type, and the port answers false or 0 for
    // them instead of failing.
    EXPECT_FALSE(lpt.GetIsOnLine());
    EXPECT_FALSE(lpt.Reset());
    EXPECT_EQ(lpt.GetDeviceType(), 0);
    EXPECT_EQ(lpt.Close(), 0);
    EXPECT_EQ(lpt.Close(), 0);
}

TEST_F(LptRig, ExclusiveOpenAndClosedPortOperations)
{
    std::vector<int> events;
    // Packs direction and length into one number: a write of 2 bytes gives 0 x 1000 + 2 = 2, and a
    // read of 2 would give 1002.
    lpt.OnDebugPrint = [&](TQVCCC*, const char*, int n, int kind) { events.push_back(kind * 1000 + n); };
    lpt.SetDebugPrint(true);
    int count = -1;
    char buf[4] = {};
    EXPECT_EQ(lpt.Write("ab", 2, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(lpt.Read(buf, 4, &count), 1);
    EXPECT_EQ(count, 0);

    lpt.SetRWMode(true);
    ASSERT_EQ(lpt.Open(), 0);
    TQVLPT other;
    // Both objects use the default number, so they go for the same device.
    EXPECT_EQ(other.Open(), 1); // held by the first
    EXPECT_EQ(lpt.Write("ab", 0, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(lpt.Write("ab", -3, nullptr), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(lpt.Write("ab", 2, nullptr), 0);
    EXPECT_EQ(events, std::vector<int>{2});
    lpt.Close();
    EXPECT_EQ(other.Open(), 0);
}

// The mode is not set, so the port runs threaded: its reader fills the ring and Read takes from
// there. Waits inside Read use the fake host's virtual time, while the loops here wait in real
// time for the reader thread.
TEST_F(LptRig, ThreadedReadFromTheRing)
{
    FakeHost host;
    qv::ScopedHost scoped(host);
    lpt.TIMEOUTS = {5, 50, 5, 2000};
    // Atomic because the handler runs on the reader thread.
    std::atomic<int> received{0};
    lpt.OnReceived = [&](TQVCCC*, int n) { received += n; };
    ASSERT_EQ(lpt.Open(), 0);
    pty.Send("0123456789");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (lpt.GetReceiveDataSize() < 10 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    char buf[100];
    std::memset(buf, 'x', sizeof buf);
    int got = -1;
    const auto before = host.NowMs();
    // Asks for 100 with 10 there: answers 2 at once and fills the other 90 bytes with zeros.
    EXPECT_EQ(lpt.Read(buf, 100, &got), 2);
    EXPECT_EQ(host.NowMs(), before); // bytes there: no wait
    EXPECT_EQ(got, 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(std::string(buf + 10, 90), std::string(90, '\0'));
    // Raised after the bytes are in the ring: the reader may get there first.
    while (received < 10 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(received, 10);

    // Nothing received: waits constant + multiplier x length in 10 ms steps.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(lpt.Read(buf, 20, &got), 2);
    EXPECT_EQ(got, 0);
    // The first read used no virtual time, so the whole difference belongs to the second: 50 + 5 x
    // 20 = 150 ms.
    EXPECT_EQ(host.NowMs() - before, 50 + 5 * 20);
    EXPECT_EQ(std::string(buf, 20), std::string(20, '\0'));

    int written = 0;
    EXPECT_EQ(lpt.Write("threaded", 8, &written), 0);
    EXPECT_EQ(pty.Take(8), "threaded");
    // Closed here, while the counter and the host used by the port still exist.
    EXPECT_EQ(lpt.Close(), 0);
    EXPECT_EQ(lpt.GetReceiveDataSize(), 0);
}

TEST_F(LptRig, ClosedByAHandlerDuringAThreadedRead)
{
    FakeHost host;
    qv::ScopedHost scoped(host);
    ASSERT_EQ(lpt.Open(), 0);
    // The fake host calls this while Read is waiting, so the port is closed underneath it. Read
    // has to notice and answer 1, as for a closed port, with the count 0.
    host.onPump = [&] { lpt.Close(); };
    char buf[8];
    int got = -1;
    EXPECT_EQ(lpt.Read(buf, 8, &got), 1);
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(lpt.GetIsOpen());
}

TEST_F(LptRig, FindListsPortsThatOpen)
{
    PtyDevice third;
    ASSERT_TRUE(third.Ok());
    map.Link("LPT2", map.Path() + "/missing");
    map.Link("LPT3", third.SlavePath());
    map.Link("LPT4", map.Path() + "/missing");
    TQVLPT holder;
    holder.Port = 2;
    ASSERT_EQ(holder.Open(), 0); // held by another user: still listed
    lpt.Port = 1;
    int list[4];
    lpt.Find(list);
    // Entry n holds n for a port that is there and -1 otherwise. LPT1 and LPT3 have a pty; LPT2
    // and LPT4 point to a missing path.
    EXPECT_EQ(std::vector<int>(list, list + 4), (std::vector<int>{0, -1, 2, -1}));
    // Find puts back the number the port had and leaves it closed.
    EXPECT_EQ(lpt.Port, 1);
    EXPECT_FALSE(lpt.GetIsOpen());
    EXPECT_TRUE(holder.GetIsOpen());
}
