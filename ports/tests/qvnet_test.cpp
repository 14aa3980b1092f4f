// The network port and its management client against the simulated board on
// loopback. Each test has loopback addresses of its own (tests run in parallel).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/fake_host.h"
#include "platform/host.h"
#include "ports/qvnet.h"
#include "ports/tests/net_rig.h"
#include "sim/netboard/discovery_flood.h"
#include "sim/netboard/net_board.h"

using namespace qv;
using namespace std::chrono_literals;

namespace {

// Polls in real time, whatever host is installed, and looks once more after the deadline, so a
// condition that came true during the last sleep still counts.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

// Virtual time that runs about ten times faster than real time, so a 4 s wait
// costs well under a second while replies over loopback still arrive.
struct FastHost : FakeHost {
    FastHost()
    {
        // The real 1 ms behind each virtual sleep gives the board time to answer; with no real
        // sleep the virtual time-out would run out first.
        onSleep = [](int) { std::this_thread::sleep_for(1ms); };
    }
};

using Rig = qv::testing_support::NetRig;

// Gathers bytes until at least the wanted number has come or the time is up. Read does not wait on
// an empty ring, so the waiting is done by WaitUntil; the result can be short at the deadline, and
// callers compare it with the expected text.
std::string ReadAll(TQVNET& net, std::size_t want, int ms = 5000)
{
    std::string got;
    WaitUntil(
        [&] {
            char buf[256];
            int n = 0;
            net.Read(buf, sizeof buf, &n);
            got.append(buf, static_cast<std::size_t>(n));
            return got.size() >= want;
        },
        ms);
    return got;
}

} // namespace

TEST(QvNetInfo, WiredBoardIdentitySnmpAndInterfaceInformation)
{
    sim::NetBoardConfig c;
    c.address = "127.0.1.2";
    c.description = "GQ-L40 Ethernet interface, firmware build 7"; // not 12 characters
    // The second byte is shown by its hex digits: {1, 0x05} reads 1.05, and {1, 0x20} reads 1.20
    // and gives the number 120, not 132.
    c.version1 = {1, 0x05};
    c.version2 = {1, 0x20};
    c.ifStatus = 5;
    Rig rig(c);
    rig.Start();
    TNetInfo info;
    // Shows that GetIFInfo replaces what the caller's structure held before.
    info.Name = "stale";
    EXPECT_EQ(rig.net.GetIFInfo(&info), 1);
    EXPECT_EQ(info.Name, c.description);
    EXPECT_EQ(info.MacAddress, "00:1B:A2:10:20:30");
    EXPECT_EQ(info.MacHex, "001BA2102030");
    EXPECT_EQ(info.Version1, "1.05");
    EXPECT_EQ(info.Version2, "1.20");
    EXPECT_EQ(info.VersionNumber, 120);
    EXPECT_EQ(info.Flag1, 1);
    EXPECT_EQ(info.Flag2, 1);
    EXPECT_EQ(info.TypeCode, 0x10120u);
    // The description was fetched with a single SNMP request.
    EXPECT_EQ(rig.board->Requests('S', 0), 1);
}

// For this family the name comes from the board's model, asked with a query of its own, where the
// wired board's name comes from SNMP.
TEST(QvNetInfo, SecondFamilyBoardNamedByItsModel)
{
    sim::NetBoardConfig c;
    c.address = "127.0.2.2";
    c.family = sim::BoardFamily::Second;
    c.model = "Orvex GQ-W52";
    c.version1 = {2, 0x01};
    c.version2 = {1, 0x11};
    c.ifStatus = 3;
    Rig rig(c);
    rig.Start();
    TNetInfo info;
    EXPECT_EQ(rig.net.GetIFInfo(&info), 1);
    EXPECT_EQ(info.Name, "Orvex GQ-W52");
    EXPECT_EQ(info.Version2, "1.11");
    EXPECT_EQ(info.VersionNumber, 111);
    EXPECT_EQ(info.Flag1, 0);
    EXPECT_EQ(info.Flag2, 0);
    EXPECT_EQ(info.TypeCode, 0x10020000u);
    EXPECT_EQ(rig.board->Requests('S', 0), 0); // no SNMP for this family
    EXPECT_EQ(rig.board->Requests('Q', 0x0001), 1);
}

// The board is wired, but its first two requests go unanswered. The client then takes it for the
// second family and sends that family's query, which is the first to get an answer; the name is
// the model and the second version stays empty.
TEST(QvNetInfo, NoIdentityReplyFallsBackToTheSecondFamilyQuery)
{
    sim::NetBoardConfig c;
    c.address = "127.0.16.2";
    c.family = sim::BoardFamily::Wired;
    c.model = "gq-w52";
    Rig rig(c);
    rig.Start();
    // Installed because the client has to wait out the whole identity time-out before it falls
    // back.
    FastHost host;
    ScopedHost scoped(host);
    rig.board->faults.ignoreRequests = 2; // the identity request and its resend
    TNetInfo info;
    EXPECT_EQ(rig.net.GetIFInfo(&info), 1);
    EXPECT_EQ(info.Flag2, 0);
    EXPECT_EQ(info.TypeCode, 0x10020000u);
    EXPECT_EQ(info.Name, "gq-w52");
    EXPECT_EQ(info.Version2, "");
    EXPECT_EQ(rig.board->Requests('S', 0), 0);
}

TEST(QvNetInfo, CommunityIsASetting)
{
    sim::NetBoardConfig c;
    c.address = "127.0.3.2";
    c.community = "bench7";
    Rig rig(c);
    rig.Start();
    // Must match the community of the board, or the description request gets no answer.
    rig.net.Settings.Community = "bench7";
    TNetInfo info;
    EXPECT_EQ(rig.net.GetIFInfo(&info), 1);
    EXPECT_EQ(info.Name, c.description);

    // With the wrong community the agent stays quiet: no name, still answered.
    FastHost host;
    ScopedHost scoped(host);
    rig.net.Settings.Community = "gadrom";
    // A missing description is no failure: the call still answers 1, clears the name and keeps the
    // type from the identity reply.
    EXPECT_EQ(rig.net.GetIFInfo(&info), 1);
    EXPECT_EQ(info.Name, "");
    EXPECT_EQ(info.TypeCode, 0x10120u);
}

// The client sends again after 1 s and gives up after 4 s, so an answer to the second request
// arrives between the two limits.
TEST(QvNetZelp, FirstRequestUnansweredIsAnsweredAfterTheResend)
{
    Rig rig("127.0.4.2");
    rig.Start();
    FastHost host;
    ScopedHost scoped(host);
    rig.board->faults.ignoreRequests = 1;
    const auto start = host.NowMs();
    EXPECT_TRUE(rig.net.ZelpIsVix());
    const auto waited = host.NowMs() - start;
    EXPECT_GE(waited, 1000);
    EXPECT_LT(waited, 4000);
    // The board counts the request it ignored as well.
    EXPECT_EQ(rig.board->Requests('Q', 0), 2);
}

TEST(QvNetZelp, SilentBoardFailsAfterFourSecondsAndOpenIsRefused)
{
    Rig rig("127.0.5.2");
    rig.Start();
    FastHost host;
    ScopedHost scoped(host);
    rig.board->faults.silent = true;
    auto start = host.NowMs();
    EXPECT_FALSE(rig.net.ZelpIsVix());
    // The limit is 4 s for the request and its resend together, not for each; the 200 ms above it
    // leave room for the last wait step.
    EXPECT_GE(host.NowMs() - start, 4000);
    EXPECT_LT(host.NowMs() - start, 4200);
    EXPECT_TRUE(WaitUntil([&] { return rig.board->Requests('Q', 0) == 2; })); // sent, resent once

    TNetInfo info;
    // With no answer at all GetIFInfo returns 0, yet it still fills in the type code.
    EXPECT_EQ(rig.net.GetIFInfo(&info), 0);
    EXPECT_EQ(info.TypeCode, 0x10000000u); // no identity: taken for the second family
    EXPECT_EQ(rig.net.Open(), 1);
    EXPECT_FALSE(rig.net.GetIsOpen());
    // Open asks for the identity first, so a silent board is refused before a TCP connection is
    // tried.
    EXPECT_EQ(rig.board->Connections(), 0);
    EXPECT_FALSE(rig.net.ZelpReset());
    EXPECT_FALSE(rig.net.ZelpIsOnLine());
    // 255 stands for no answer; a board that answers gives 0 or 1, as the condition test shows.
    EXPECT_EQ(rig.net.ZelpRecvCondition(), 255);
}

// A reply that is too short or foreign counts as no reply, so the identity request fails although
// datagrams do arrive. The faults are switched one at a time, each cleared before the next.
TEST(QvNetZelp, ShortForeignAndOverstatedReplies)
{
    Rig rig("127.0.6.2");
    rig.Start();
    FastHost host;
    ScopedHost scoped(host);
    rig.board->faults.shortReplies = true;
    EXPECT_FALSE(rig.net.ZelpIsVix());
    rig.board->faults.shortReplies = false;
    rig.board->faults.foreignReplies = true;
    EXPECT_FALSE(rig.net.ZelpIsVix());
    EXPECT_EQ(rig.net.Open(), 1);
    rig.board->faults.foreignReplies = false;
    // A length field larger than the datagram: the received part is used.
    rig.board->faults.overstateLength = true;
    TNetInfo info;
    // Version and address lie within the part that was received, so they are read correctly in
    // spite of the length field.
    rig.net.GetIFInfo(&info);
    EXPECT_EQ(info.Version2, "1.20");
    EXPECT_EQ(info.MacHex, "001BA2102030");
}

TEST(QvNetZelp, StatusAndConditionRequests)
{
    Rig rig("127.0.7.2");
    rig.Start();
    // Atomic because the handler runs on the receive thread.
    std::atomic<int> datagrams{0};
    rig.net.OnUdpReceived = [&](TQVCCC*, const char* p, int n, const std::string& ip, int port) {
        // Counts a datagram only with the expected five-letter start, at least one byte after it,
        // and the board's own address and port as sender.
        if (n >= 6 && std::string(p, 5) == "ORVEX" && ip == "127.0.7.2" && port == rig.board->ZelpPort())
            ++datagrams;
    };
    EXPECT_TRUE(rig.net.ZelpIsOnLine());
    EXPECT_TRUE(WaitUntil([&] { return datagrams == 1; })); // raised on the receive thread, after the slot
    // The two calls have opposite senses: after sending false the condition reads 1, after sending
    // true it reads 0.
    EXPECT_TRUE(rig.net.ZelpSendCondition(false));
    EXPECT_EQ(rig.net.ZelpRecvCondition(), 1);
    EXPECT_TRUE(rig.net.ZelpSendCondition(true));
    EXPECT_EQ(rig.net.ZelpRecvCondition(), 0);
    EXPECT_FALSE(rig.net.GetIsOnLine()); // not open

    // Neither the zero address nor an empty one names a board, so the identity check and Open both
    // fail.
    rig.net.IPAddress = "0.0.0.0";
    EXPECT_FALSE(rig.net.ZelpIsVix());
    EXPECT_EQ(rig.net.Open(), 1);
    rig.net.IPAddress = "";
    EXPECT_EQ(rig.net.Open(), 1);
    // The status and condition calls above did not ask for the identity either, so the board's
    // count is still zero.
    EXPECT_EQ(rig.board->Requests('Q', 0), 0);
}

TEST(QvNetFind, DiscoveryFindsTwoBoardsByBroadcast)
{
    sim::NetBoardConfig a;
    a.address = "127.0.8.2";
    // The broadcast address of the loopback network, which lets one datagram reach several boards
    // on this machine.
    a.broadcastAddress = "127.255.255.255";
    sim::NetBoard first(a);
    std::string error;
    ASSERT_TRUE(first.Start(&error)) << error;
    sim::NetBoardConfig b = a;
    b.address = "127.0.8.3";
    b.family = sim::BoardFamily::Second;
    // A broadcast goes to one port number, so the boards share the first one's port and differ in
    // address. The first board has to be started before its port can be copied.
    b.zelpPort = first.ZelpPort();
    sim::NetBoard second(b);
    ASSERT_TRUE(second.Start(&error)) << error;
    sim::NetBoardConfig u = a;
    u.address = "127.0.8.4";
    u.family = sim::BoardFamily::Unknown;
    u.zelpPort = first.ZelpPort();
    sim::NetBoard unknown(u);
    ASSERT_TRUE(unknown.Start(&error)) << error;

    TQVNET net;
    net.Settings.BroadcastAddress = "127.255.255.255";
    net.Settings.ZelpPort = first.ZelpPort();
    std::vector<std::string> list;
    // Find sends the question and returns without waiting; boards that answer show up in the list
    // of a later call.
    EXPECT_EQ(net.Find(list), 14);
    EXPECT_TRUE(list.empty()); // answers come afterwards
    auto has = [&](const std::string& ip) { return std::find(list.begin(), list.end(), ip) != list.end(); };
    // Each try calls Find again, which gives the boards known by then. The list is cleared first
    // so that it holds the result of that call alone.
    EXPECT_TRUE(WaitUntil([&] {
        list.clear();
        net.Find(list);
        return has("127.0.8.2") && has("127.0.8.3");
    }));
    // This board hears the same broadcast, but one of unknown family is listed only after
    // FindType(true) below.
    EXPECT_FALSE(has("127.0.8.4"));
    net.FindType(true);
    EXPECT_TRUE(WaitUntil([&] {
        list.clear();
        net.Find(list);
        return has("127.0.8.4");
    }));
}

// A peer floods the management client with discovery replies of wired
// boards, each from another sender, about as fast as seen on a real network.
// Whether or not a discovery of ours is waiting for answers, every request
// to the board is answered within its time-out while the flood lasts, and
// the list of boards found stays within its limit.
TEST(QvNetFlood, DiscoveryRepliesFromManySendersLeaveEveryRequestItsTimeOut)
{
    // The same flood runs with and without a discovery of our own. Replies nobody asked for must
    // leave the list empty, and awaited ones fill it up to the limit and no further.
    const struct {
        const char* name;
        std::string board;
        bool discoveryAsked;
        std::size_t listed; // after the flood
    } cases[] = {
        {"no discovery asked", "127.0.17.2", false, 0},
        {"answers to a discovery awaited", "127.0.17.3", true, kZelpDiscoveryLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.board);
        rig.Start();
        rig.net.Settings.BroadcastAddress = "127.255.255.255";
        // Has to come before the flood starts, since the flood aims at the address the board last
        // heard from.
        ASSERT_TRUE(rig.net.ZelpIsVix()); // the board now knows where the client listens
        std::vector<std::string> list;
        if (c.discoveryAsked) {
            ASSERT_EQ(rig.net.Find(list), 14);
        }
        sim::DiscoveryFlood flood([&] { return rig.board->LastClient(); });
        std::string error;
        ASSERT_TRUE(flood.Start(&error)) << error;
        // Builds up a heavy load before the first request; the flood keeps running while the
        // requests are made.
        ASSERT_TRUE(WaitUntil([&] { return flood.Sent() >= 20000; }, 30000)) << flood.Sent();

        const struct {
            const char* request;
            std::function<bool()> run;
        } requests[] = {
            {"identity", [&] { return rig.net.ZelpIsVix(); }},
            {"interface information",
             [&] {
                 TNetInfo info;
                 return rig.net.GetIFInfo(&info) == 1;
             }},
            {"on-line", [&] { return rig.net.ZelpIsOnLine(); }},
        };
        for (const auto& r : requests) {
            SCOPED_TRACE(r.request);
            // Real time on purpose: no fake host is installed here, because the flood and the
            // time-outs have to compete as they would in use.
            const auto start = std::chrono::steady_clock::now();
            EXPECT_TRUE(r.run());
            // GetIFInfo makes three requests, each with its own 4 s.
            EXPECT_LT(std::chrono::steady_clock::now() - start, 13s);
        }
        const std::uint64_t sent = flood.Sent();
        // Stopped before the list is read, so its size no longer changes through new replies.
        flood.Stop();
        // The board's answer queues behind what the flood left in the socket.
        EXPECT_TRUE(rig.net.ZelpIsVix());
        list.clear();
        rig.net.Find(list);
        EXPECT_EQ(list.size(), c.listed) << sent << " replies sent";
    }
}

TEST(QvNetData, RoundTripThroughASmallRingLosesNothing)
{
    Rig rig("127.0.9.2");
    rig.Start();
    // Set before Open and far smaller than the payload: when the ring is full, the receiving side
    // must wait for room, since dropping would lose bytes of the 1000.
    rig.net.ReceiveBufferSize = 64;
    std::atomic<int> received{0};
    // Raised on the receive thread, hence the atomic counter. It also calls back into the port, as
    // a real handler may.
    rig.net.OnReceived = [&](TQVCCC* sender, int n) {
        received += n;
        sender->GetReceiveDataSize(); // would deadlock if raised inside the lock
    };
    std::vector<std::string> debug;
    rig.net.OnDebugPrint = [&](TQVCCC*, const char* p, int n, int kind) {
        debug.push_back(std::to_string(kind) + ":" + std::string(p, static_cast<std::size_t>(n)));
    };
    rig.net.SetDebugPrint(true);
    ASSERT_EQ(rig.net.Open(), 0);
    // A second Open answers 0 and leaves the connection as it is.
    EXPECT_EQ(rig.net.Open(), 0);
    EXPECT_TRUE(rig.net.GetIsOpen());
    EXPECT_TRUE(rig.net.GetIsOnLine());

    std::string payload;
    for (int i = 0; i < 1000; ++i)
        payload += static_cast<char>('A' + i % 26);
    int written = -1;
    EXPECT_EQ(rig.net.Write(payload.data(), static_cast<int>(payload.size()), &written), 0);
    EXPECT_EQ(written, 1000);
    EXPECT_EQ(ReadAll(rig.net, payload.size()), payload); // 1000 bytes through a ring of 64
    // Raised after the bytes are in the ring: the reader may get there first.
    EXPECT_TRUE(WaitUntil([&] { return received == 1000; })) << received;
    ASSERT_FALSE(debug.empty());
    // The write is reported first, as one event of kind 0 with the whole payload; the reads follow
    // in pieces.
    EXPECT_EQ(debug.front(), "0:" + payload);

    char buf[8];
    // The filler shows that Read zeroes the buffer even when it has no data.
    std::memset(buf, 'x', sizeof buf);
    int got = -1;
    EXPECT_EQ(rig.net.Read(buf, 8, &got), 2); // empty ring: no wait
    EXPECT_EQ(got, 0);
    EXPECT_EQ(std::string(buf, 8), std::string(8, '\0'));
    EXPECT_EQ(rig.net.Write(buf, 0, &written), 0);
    EXPECT_EQ(written, 0);

    EXPECT_EQ(rig.net.Close(), 0);
    EXPECT_EQ(rig.net.Close(), 0);
    // After Close both operations answer 1 and reset the count to 0, so the old values of the
    // counts do not survive.
    EXPECT_EQ(rig.net.Write(payload.data(), 5, &written), 1);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(rig.net.Read(buf, 5, &got), 1);
    EXPECT_EQ(got, 0);
}

// Bytes nobody read before Close must not turn up as the reply to a command sent on the next
// connection.
TEST(QvNetData, RingClearedAtCloseAndOpen)
{
    Rig rig("127.0.10.2");
    rig.Start();
    ASSERT_EQ(rig.net.Open(), 0);
    rig.board->PrinterSends({'o', 'l', 'd'});
    EXPECT_TRUE(WaitUntil([&] { return rig.net.GetReceiveDataSize() == 3; }));
    EXPECT_EQ(rig.net.Close(), 0);
    EXPECT_EQ(rig.net.GetReceiveDataSize(), 0);
    ASSERT_EQ(rig.net.Open(), 0);
    EXPECT_EQ(rig.net.GetReceiveDataSize(), 0);
}

TEST(QvNetData, RefusedConnectionFailsOpen)
{
    Rig rig("127.0.11.2");
    // Set before Start so that it holds for the first connection.
    rig.board->faults.refuseTcp = true;
    rig.Start();
    EXPECT_EQ(rig.net.Open(), 1);
    EXPECT_FALSE(rig.net.GetIsOpen());
    EXPECT_EQ(rig.board->Requests('Q', 0), 1); // the identity check ran first
}

TEST(QvNetData, PrinterClosingMidWriteGivesFailureWithoutSignal)
{
    Rig rig("127.0.12.2");
    rig.Start();
    rig.board->faults.closeAfterBytes = 1000;
    ASSERT_EQ(rig.net.Open(), 0);
    // 8 MiB, far beyond the 1000 bytes after which the board closes, so the connection breaks
    // while data is still under way.
    std::vector<char> big(8 << 20, 'z');
    int written = -1;
    int result = rig.net.Write(big.data(), static_cast<int>(big.size()), &written);
    if (result == 0) // the whole block may fit the kernel's buffers before the reset lands
        result = rig.net.Write(big.data(), static_cast<int>(big.size()), &written);
    // Merely getting here matters too: writing to a broken connection would by default raise
    // SIGPIPE and end the test process.
    EXPECT_EQ(result, 3);
    EXPECT_LT(written, static_cast<int>(big.size()));
    // Still 3 and not the 1 of a closed port: the port stays open until Close is called.
    EXPECT_EQ(rig.net.Write(big.data(), 100, &written), 3);
    EXPECT_EQ(rig.net.Close(), 0);
}

TEST(QvNetData, ReaderThatStopsReadingBoundsTheWrite)
{
    Rig rig("127.0.13.2");
    rig.Start();
    rig.board->faults.stopReading = true;
    rig.net.Settings.SendTimeoutMs = 300;
    ASSERT_EQ(rig.net.Open(), 0);
    // 64 MiB is meant to exceed what the socket buffers at both ends can take, so the write has to
    // stop and wait for the reader.
    std::vector<char> big(64 << 20, 'z');
    int written = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.net.Write(big.data(), static_cast<int>(big.size()), &written), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    // The part accepted before the time-out is counted, so a failed write can still report bytes
    // sent.
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int>(big.size()));
    EXPECT_EQ(rig.net.Close(), 0);
}

TEST(QvNetData, BoardResetThenReconnect)
{
    sim::NetBoardConfig c;
    c.address = "127.0.14.2";
    // Longer than the first identity request can bridge, but shorter than the 1 s after which it
    // is sent again.
    c.resetSilentMs = 600;
    Rig rig(c);
    rig.Start();
    ASSERT_EQ(rig.net.Open(), 0);
    EXPECT_TRUE(rig.net.Reset());
    // Reset closes the port by itself, so the caller has to open it again.
    EXPECT_FALSE(rig.net.GetIsOpen());
    EXPECT_EQ(rig.board->Resets(), 1);
    // Waits until the board has seen the old connection end, so that the next Open starts a new
    // one.
    EXPECT_TRUE(WaitUntil([&] { return !rig.board->Connected(); }));
    // The identity wait outlasts the board's silence (its resend at 1 s is answered).
    ASSERT_EQ(rig.net.Open(), 0);
    EXPECT_GE(rig.board->Requests('Q', 0), 2);
    const std::string text = "after reset";
    int written = 0;
    EXPECT_EQ(rig.net.Write(text.data(), static_cast<int>(text.size()), &written), 0);
    EXPECT_EQ(ReadAll(rig.net, text.size()), text);
    // One connection for each Open, with none left over from tries during the silence.
    EXPECT_EQ(rig.board->Connections(), 2);
}

TEST(QvNetData, KeepAliveOnlyWhileConnected)
{
    Rig rig("127.0.15.2");
    rig.Start();
    // Shortened before Open so that several keep-alives fit into the test.
    rig.net.Settings.KeepAliveMs = 50;
    ASSERT_EQ(rig.net.Open(), 0);
    EXPECT_TRUE(WaitUntil([&] { return rig.board->Requests('C', 0x0016) >= 2; }));
    EXPECT_EQ(rig.net.Close(), 0);
    std::this_thread::sleep_for(100ms); // let a datagram in flight land
    const int after = rig.board->Requests('C', 0x0016);
    std::this_thread::sleep_for(300ms);
    // The 300 ms would hold six more periods of 50 ms, so an equal count shows that Close ended
    // the sending.
    EXPECT_EQ(rig.board->Requests('C', 0x0016), after);
}
