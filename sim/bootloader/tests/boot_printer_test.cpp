/*
 * Feeds raw command bytes to a BootPrinter and checks the exact reply bytes, the mode it ends in
 * and what it logs. Time is a plain number that the tests pass in and advance, so restarts and
 * late replies need no real waiting. Exchange carries most of the traffic: it hands over bytes at
 * `now`, moves `now` on and collects the replies that are due. The first group covers the plain
 * protocol, much of it from one table; the second adds faults, which must be in place before the
 * frame they are to hit.
 */
#include <gtest/gtest.h>

#include "sim/bootloader/boot_printer.h"
#include "sim/bootloader/tests/sim_test_util.h"

using namespace qv::testing_support;
using sim::BootMode;
using sim::BootOptions;
using sim::BootPrinter;
using sim::Fault;
using sim::FaultAction;
using sim::Frame;

namespace {

// One request and its exact reply for a printer started in normal or write mode; an empty reply
// means the printer must stay silent.
struct WireCase {
    const char* name;
    bool writeMode;
    std::string request;
    std::string reply;
};

// Replies that end in a zero byte are built with an explicit length, because a plain literal would
// stop at the zero: "_1.00\0" with length 6 keeps it. Several requests appear once per mode, since
// the mode changes the answer: Identify(1) gives the bare byte 0x20 in normal mode and '1', 0x20,
// 0 in write mode.
std::vector<WireCase> WireTable()
{
    return {
        {"init", false, kInit, ""},
        {"printer id", false, Identify(1), B({0x20})},
        {"type id", false, Identify(2), B({0x02})},
        {"main id", false, Identify(3), B({0x03})},
        {"main version", false, Identify('A'), std::string("_1.00\0", 6)},
        {"model", false, Identify('C'), std::string("_QV-T100\0", 9)},
        {"serial", false, Identify('D'), std::string("_S0000001\0", 10)},
        {"extra", false, Identify('E'), std::string("_SIM\0", 5)},
        {"unknown identify", false, Identify(9), ""},
        {"path-through", false, kPath, B({'1', 0x01, 0})},
        {"query in normal mode", false, Query(10), ""},
        {"exit in normal mode", false, kExit, ""},
        {"entry", false, kEntry, Status(0x81)},
        {"entry with a wrong guard", false, B({0x1C, 0x7C, 0x4D, 0xA0}) + "QVBOOX", ""},
        {"init in write mode", true, kInit, ""},
        {"write-mode printer id", true, Identify(1), B({'1', 0x20, 0})},
        {"boot version", true, Identify('A'), std::string("1B1.00\0", 7)},
        {"model in write mode", true, Identify('C'), ""},
        {"item 0", true, Query(0), B({'1', 0x20, 0})},
        {"boot id", true, Query(10), B({'1', 0x10, 0})},
        {"unset item", true, Query(21), B({'1', 0x00, 0})},
        {"high-speed protocol", true, Query(40), B({'1', '1', 0x01, 0})},
        {"max block size", true, Query(41), std::string("164\0", 4)},
        {"boot type", true, Query(42), std::string("1A\0", 3)},
        {"entry in write mode", true, kEntry, Status(0x81)},
        {"speed 115200 none", true, Speed(48, 1), Status(0x81)},
        {"speed 7200 refused", true, Speed(3, 1), Status(0x01)},
        {"speed with a bad parity code", true, Speed(4, 5), Status(0x01)},
        {"exit", true, kExit, ""},
    };
}

BootOptions InWriteMode(bool w)
{
    BootOptions o;
    o.startInWriteMode = w;
    return o;
}

TEST(BootPrinterWire, EachCommandGivesItsReply)
{
    for (const WireCase& c : WireTable()) {
        // A fresh printer per row keeps a mode or speed change in one row from leaking into the
        // next.
        BootPrinter p(InWriteMode(c.writeMode));
        std::int64_t now = 1000;
        EXPECT_EQ(Exchange(p, c.request, now), c.reply) << c.name;
    }
}

TEST(BootPrinterWire, FramesSplitOrMergedGiveTheSameReplies)
{
    std::string all, expected;
    // Exit and speed frames are left out because they change how later bytes are read: after an
    // exit the printer is deaf while it restarts, and after an accepted speed change it echoes
    // bytes. The speed frames are recognised by their first two bytes.
    for (const WireCase& c : WireTable())
        if (c.writeMode && c.request != kExit && c.request.substr(0, 2) != Speed(0, 0).substr(0, 2)) {
            all += c.request;
            expected += c.reply;
        }
    BootPrinter merged(InWriteMode(true));
    std::int64_t now = 1000;
    EXPECT_EQ(Exchange(merged, all, now), expected);

    // The same stream again, one byte per call and with `now` standing still, so no silence can
    // break up a frame.
    BootPrinter split(InWriteMode(true));
    std::string got;
    for (char ch : all)
        got += Exchange(split, std::string(1, ch), now);
    EXPECT_EQ(got, expected);
}

TEST(BootPrinterWire, EntrySwitchesModesAndExitRestartsTheFirmware)
{
    BootOptions o;
    // The exit at 1000 starts a restart that lasts until 2500. The request at 2000 is therefore
    // lost, not queued: the one at 2600 gets a single 0x20.
    o.restartMs = 1500;
    BootPrinter p(o);
    std::int64_t now = 1000;
    EXPECT_EQ(Exchange(p, kEntry, now), Status(0x81));
    EXPECT_EQ(p.Mode(), BootMode::Write);
    // The Identify glued to the exit in the same call must go unanswered too, so the restart
    // begins within the received bytes.
    EXPECT_EQ(Exchange(p, kExit + Identify(1), now), "");
    EXPECT_EQ(p.Mode(now), BootMode::Restarting);
    now += 1000;
    EXPECT_EQ(Exchange(p, Identify(1), now), "") << "deaf while it starts";
    now += 600;
    EXPECT_EQ(Exchange(p, Identify(1), now), B({0x20}));
    EXPECT_EQ(p.Restarts(), 1);
}

TEST(BootPrinterWire, ResetLineRestartsIntoNormalMode)
{
    BootPrinter p(InWriteMode(true));
    p.ResetLine(1000);
    // The default restart takes 1000 ms: at 1999 it still runs, at 2000 it is over. The printer
    // then comes up in normal mode although it was first started in write mode.
    EXPECT_EQ(p.Mode(1000 + 999), BootMode::Restarting);
    EXPECT_EQ(p.Mode(2000), BootMode::Normal);
    EXPECT_EQ(p.LogOf(Frame::ResetLine).size(), 1u);
}

TEST(BootPrinterWire, HighSpeedProtocolAnswerForms)
{
    BootOptions o = InWriteMode(true);
    o.highSpeed = sim::HighSpeed::NotOffered;
    BootPrinter notOffered(o);
    std::int64_t now = 1000;
    // Not offered is a short answer without a value, while an unknown query gets silence; a host
    // has to tell these two apart from the four-byte answer in the table.
    EXPECT_EQ(Exchange(notOffered, Query(40), now), std::string("1\0", 2));
    o.highSpeed = sim::HighSpeed::Unknown;
    BootPrinter unknown(o);
    EXPECT_EQ(Exchange(unknown, Query(40), now), "");
}

TEST(BootPrinterWire, ZeroFillAndGarbageAreIgnoredAndLoggedOnce)
{
    BootPrinter p(InWriteMode(true));
    std::int64_t now = 1000;
    // The run of zeros spans two calls, 2048 bytes in each, and must still make one log entry of
    // 4096. The Identify behind it ends the run and is answered normally.
    std::string zeros(4096, '\0');
    EXPECT_EQ(Exchange(p, zeros.substr(0, 2048), now), "");
    EXPECT_EQ(Exchange(p, zeros.substr(2048) + Identify(1), now), B({'1', 0x20, 0}));
    auto fills = p.LogOf(Frame::ZeroFill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].size, 4096u);
    EXPECT_EQ(Exchange(p, "xyz" + Identify(1), now), B({'1', 0x20, 0}));
    EXPECT_EQ(p.LogOf(Frame::Garbage).at(0).size, 3u);
}

// Here `fault` is the text form that ParseFault reads: a frame name, an optional ":" and
// parameter, then "=" and an action with its argument after a comma. "query:42=status,0x77" thus
// changes the value in the reply to Query(42).
struct FaultCase {
    const char* name;
    std::string fault;
    std::string request;
    std::string reply;
};

TEST(BootPrinterFaults, ReplyShapes)
{
    const FaultCase cases[] = {
        {"no reply", "entry=none", kEntry, ""},
        {"status lost", "entry=lose", kEntry, ""},
        {"other status", "entry=status,0x08", kEntry, Status(0x08)},
        {"notice first", "entry=notice,WAIT", kEntry, std::string("9WAIT\0", 6) + Status(0x81)},
        {"xon inside", "entry=flow,0x11", kEntry, B({0x11, '1', 0x11, 0x81, 0})},
        {"garbage", "entry=replace,58595A", kEntry, "XYZ"},
        {"query value", "query:42=status,0x77", Query(42), B({'1', 0x77, 0})},
    };
    for (const FaultCase& c : cases) {
        BootOptions o;
        // Queries are answered in write mode only, while the entry cases start from normal mode.
        o.startInWriteMode = c.request != kEntry ? true : false;
        BootPrinter p(o);
        Fault f;
        std::string error;
        ASSERT_TRUE(sim::ParseFault(c.fault, f, &error)) << error;
        p.AddFault(f);
        std::int64_t now = 1000;
        EXPECT_EQ(Exchange(p, c.request, now), c.reply) << c.name;
        // The second send must get the ordinary reply, as a parsed fault fires once unless told
        // otherwise. Entry answers 0x81 in both modes, so this holds whether or not the first send
        // switched the mode.
        EXPECT_EQ(Exchange(p, c.request, now), c.request == kEntry ? Status(0x81) : B({'1', 'A', 0}))
            << c.name << ": fires once";
    }
}

TEST(BootPrinterFaults, EntryAnsweredFFStillEntersWriteModeButARefusalDoesNot)
{
    // The status forced on the entry also decides its effect: 0xFF counts as accepted and the mode
    // changes, 0x01 counts as refused and it does not.
    for (int status : {0xFF, 0x01}) {
        BootPrinter p;
        p.AddFault({Frame::WriteModeEntry, -1, -1, 1, FaultAction::Status, status, ""});
        std::int64_t now = 1000;
        EXPECT_EQ(Exchange(p, kEntry, now), Status(status));
        EXPECT_EQ(p.Mode() == BootMode::Write, status == 0xFF);
    }
}

TEST(BootPrinterFaults, TimingOfLateSplitAndMergedReplies)
{
    BootPrinter p(InWriteMode(true));
    // The second field picks the frame by its position, counted from 0 for each frame kind
    // separately: Query(10) is the second frame sent here but number 0 among the queries. The
    // third is the parameter, and -1 leaves either one open.
    p.AddFault({Frame::Identify, 0, -1, 1, FaultAction::Late, 31000, ""});
    p.AddFault({Frame::WriteModeQuery, 0, -1, 1, FaultAction::Split, 100, ""});
    p.AddFault({Frame::WriteModeQuery, 1, -1, 1, FaultAction::Merge, 0, ""});
    std::int64_t now = 1000;
    EXPECT_EQ(Exchange(p, Identify(1), now), "");
    // The request came at 1000 and the reply is 31000 ms late, so it falls due at 32000.
    EXPECT_EQ(p.NextReadyAt(), 32000);
    EXPECT_EQ(Exchange(p, "", now, 31000), B({'1', 0x20, 0}));

    // Split puts 100 ms between bytes, so the three-byte reply arrives at 0, 100 and 200 ms.
    EXPECT_EQ(Exchange(p, Query(10), now), "1");
    EXPECT_EQ(Exchange(p, "", now, 100), B({0x10}));
    EXPECT_EQ(Exchange(p, "", now, 100), B({0}));

    EXPECT_EQ(Exchange(p, Query(0), now), "") << "held back";
    // The merged reply comes out in front of the next one, in a single delivery.
    EXPECT_EQ(Exchange(p, Query(10), now), B({'1', 0x20, 0, '1', 0x10, 0}));
}

TEST(BootPrinterFaults, ChatterSendsFlowBytesUntilTheHostSpeaks)
{
    BootPrinter p;
    Fault f;
    ASSERT_TRUE(sim::ParseFault("identify:1=chatter", f));
    // Without an argument, chatter sends a byte every 20 ms.
    EXPECT_EQ(f.value, 20);
    p.AddFault(f);
    std::int64_t now = 1000;
    EXPECT_EQ(Exchange(p, Identify(1), now), "") << "no answer, only flow bytes";
    EXPECT_EQ(p.NextReadyAt(), 1020);
    EXPECT_EQ(Exchange(p, "", now, 19), "");
    EXPECT_EQ(Exchange(p, "", now, 1), B({0x11}));
    // From 1020 to 1120 five more bytes fall due, at 1040, 1060, 1080, 1100 and 1120.
    EXPECT_EQ(Exchange(p, "", now, 100), std::string(5, '\x11'));
    // The next frame ends it and is answered as usual.
    EXPECT_EQ(Exchange(p, Identify(1), now), B({0x20}));
    EXPECT_EQ(Exchange(p, "", now, 1000), "");
    // With nothing left to send, the next due time is -1.
    EXPECT_EQ(p.NextReadyAt(), -1);
}

TEST(BootPrinterFaults, ParseRejectsNonsense)
{
    Fault f;
    // Refused in turn: an index that is no number, an unknown frame, an unknown action, a missing
    // action and a hex string with half a byte.
    EXPECT_FALSE(sim::ParseFault("data#x=crc", f));
    EXPECT_FALSE(sim::ParseFault("nothing=crc", f));
    EXPECT_FALSE(sim::ParseFault("data=explode", f));
    EXPECT_FALSE(sim::ParseFault("data", f));
    EXPECT_FALSE(sim::ParseFault("entry=replace,5", f));
    // The number after ":" lands in `param`, the one after "*" in `times` and the one after the
    // comma in `value`.
    ASSERT_TRUE(sim::ParseFault("speed:48*-1=status,0x01", f));
    EXPECT_EQ(f.frame, Frame::SpeedChange);
    EXPECT_EQ(f.param, 48);
    EXPECT_EQ(f.times, -1);
    EXPECT_EQ(f.value, 1);
}

} // namespace
