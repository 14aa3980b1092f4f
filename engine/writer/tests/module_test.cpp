// The engine module: port choice, settings to the components, the serial
// write budget, the one-second clock.
#include <gtest/gtest.h>

#include "engine/writer/firm_writer.h"
#include "engine/writer/tests/script_port.h"
#include "platform/fake_host.h"

namespace qv {
namespace {

// Records the last port number it was given; -1 shows that the engine never set one.
struct Numbered : NumberedControl {
    void SetPort(int n) override { port = n; }
    int port = -1;
};
// Records the address and answers every query with success, with no interface flags set.
struct Net : NetControl {
    void SetAddress(const std::string& a) override { address = a; }
    bool ZelpIsVix() override { return true; }
    bool GetIFInfo(std::uint32_t& f) override
    {
        f = 0;
        return true;
    }
    std::string address;
};

TEST(FirmWriterModule, SettingsReachEveryComponent)
{
    FakeHost host;
    ScopedHost scope(host);
    TFirmWriter engine;
    Numbered lpt, usb;
    Net net;
    engine.SetNumberedControl(Link::Parallel, &lpt);
    engine.SetNumberedControl(Link::Usb, &usb);
    engine.SetNetControl(&net);
    TCommFile cf;
    // An interface kind outside the known ones falls back to the serial link, as checked below.
    cf.IF = 7;
    cf.LPTPort = 2;
    cf.USBPort = 5;
    cf.Negotiation = 1;
    cf.USBProductText = "kept by the page only";
    engine.SetCommSettings(cf);
    EXPECT_EQ(engine.CurrentLink(), Link::Serial);
    EXPECT_EQ(lpt.port, 2);
    EXPECT_EQ(usb.port, 5);
    // The test sets no address, so the control must receive the default one.
    EXPECT_EQ(net.address, "192.168.192.168");
    EXPECT_EQ(engine.NegotiationWanted, 1);
    EXPECT_TRUE(engine.CommFile().USBProductText.empty());
    for (int kind : {kIfParallel, kIfUsb, kIfEthernet}) {
        cf.IF = kind;
        engine.SetCommSettings(cf);
        // The cast holds only while the Link enumerators have the same numbers as the kIf
        // constants.
        EXPECT_EQ(int(engine.CurrentLink()), kind);
    }
}

// The write time-out must outlast a 64 KB block at the line speed, or a slow but healthy transfer
// would be cut off. The slowest speed gets a larger constant, 8000 instead of 2000.
TEST(FirmWriterModule, SerialWriteBudgetFitsAWholeBlock)
{
    FakeHost host;
    ScopedHost scope(host);
    struct Case {
        int code;
        int bps;
        int constant;
    };
    for (const Case& c : {Case{kBR2400, 2400, 8000}, Case{kBR9600, 9600, 2000}, Case{kBR115200, 115200, 2000}}) {
        SCOPED_TRACE(c.bps);
        TFirmWriter engine;
        TCommFile cf;
        cf.COMPort = 126; // nothing there: the open fails after the time-outs are set
        cf.BaudRate = c.code;
        engine.SetCommSettings(cf);
        EXPECT_EQ(engine.OpenPort(), kIdPortNotOpened);
        const TTIMEOUTS& t = engine.CurrentPort()->TIMEOUTS;
        EXPECT_EQ(t.WriteTimeoutConstant, c.constant);
        EXPECT_EQ(t.ReadTimeoutConstant, 50);
        // 64 KB at 10 bits a byte, with room to spare.
        const std::int64_t lineMs = std::int64_t(65536) * 10 * 1000 / c.bps;
        // The budget must be at least one and a half times the line time. At 9600 bit/s the block
        // takes 68266 ms, so at least 102399 ms are required; at 2400 bit/s it takes 273066 ms, so
        // at least 409599 ms.
        EXPECT_GE(t.WriteTotal(65536), lineMs * 3 / 2);
    }
}

// Passing time alone calls no handler; ticks are delivered from Pump. In state 0 a tick reports 0
// seconds for both displays, in state 2 it counts up and reports one.
TEST(FirmWriterModule, ClockTicksOnlyWhilePumping)
{
    FakeHost host;
    ScopedHost scope(host);
    TFirmWriter engine;
    std::vector<std::tuple<int, bool, int>> times;
    engine.OnTime = [&](int s, bool v, int st) { times.emplace_back(s, v, st); };
    engine.TimerOn();
    host.Advance(1000);
    EXPECT_TRUE(times.empty());
    engine.Pump();
    // Idle: a tick clears both displays.
    EXPECT_EQ(times, (std::vector<std::tuple<int, bool, int>>{{0, false, 1}, {0, false, 2}}));
    EXPECT_EQ(engine.Seconds, 0u);
    // Ticks missed while nothing pumped come as one.
    times.clear();
    // Three whole seconds have passed, yet the two calls are those of a single idle tick.
    host.Advance(3500);
    engine.Pump();
    EXPECT_EQ(times.size(), 2u);
    times.clear();
    engine.State = 2;
    host.Advance(1000);
    engine.Pump();
    EXPECT_EQ(times, (std::vector<std::tuple<int, bool, int>>{{1, true, 2}}));
    engine.EndSession();
    EXPECT_FALSE(engine.TimerIsOn());
    EXPECT_EQ(engine.State, 0u);
}

// The 70 seconds spent in the write must not be charged to the following wait. If they were, its
// limit of 10 would be used up before the reply arrives 5 seconds later.
TEST(FirmWriterModule, LongWriteWithoutPumpingDoesNotEatTheNextWait)
{
    FakeHost host;
    ScopedHost scope(host);
    testing_support::ScriptPort port;
    TFirmWriter engine;
    engine.UseComponent(Link::Serial, &port);
    engine.SetCommSettings(TCommFile{});
    ASSERT_EQ(engine.OpenPort(), kStepOk);
    engine.State = 2;
    engine.TimerOn();
    host.Advance(70000); // a 64 KB block at 9600 bit/s, written without a pump
    // The NUL is appended explicitly, as the status block is complete only with its third byte.
    port.Arrive(std::string("1\x84", 2) + std::string(1, '\0'), 5000);
    EXPECT_EQ(engine.WaitStatus(10), 0x84);
}

// With no handler set, ReportStatus answers 1 and the other two events return without effect.
TEST(FirmWriterModule, EventsWithoutHandlersAreDropped)
{
    FakeHost host;
    ScopedHost scope(host);
    TFirmWriter engine;
    engine.DoProgress(10, 1);
    engine.DoTime(1, true, 1);
    EXPECT_EQ(engine.ReportStatus(1), 1);
}

} // namespace
} // namespace qv
