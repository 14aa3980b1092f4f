// Synchronisation, write mode, checks and speed negotiation against the
// simulated boot-loader printer in the same process (virtual time).
#include <gtest/gtest.h>

#include "engine/writer/commands.h"
#include "engine/writer/tests/sim_rig.h"

namespace qv {
namespace {

using testing_support::SimRig;

// Default printer options with an optional edit applied. The test for an empty function is needed
// because calling an empty std::function throws, and table rows pass {} for no change.
sim::BootOptions Options(std::function<void(sim::BootOptions&)> edit = {})
{
    sim::BootOptions o;
    if (edit)
        edit(o);
    return o;
}

// Shows the order the engine needs: open the port, synchronise, then enter. SyncPrinter records in
// InWriteMode whether the printer is already in write mode, and EnterWriteMode relies on it.
TEST(SyncAndWriteMode, NormalPrinterEntersWriteMode)
{
    SimRig rig;
    ASSERT_EQ(rig.engine.OpenPort(), kStepOk);
    ASSERT_EQ(rig.engine.SyncPrinter(), kStepOk);
    EXPECT_EQ(rig.engine.InWriteMode, 0);
    EXPECT_EQ(rig.engine.EnterWriteMode(rig.OwnEntry()), kStepOk);
    EXPECT_EQ(rig.printer.Mode(), sim::BootMode::Write);
    EXPECT_EQ(rig.printer.LogOf(sim::Frame::WriteModeEntry).size(), 1u);
}

// Here synchronising finds write mode, so EnterWriteMode succeeds without sending an entry frame.
TEST(SyncAndWriteMode, PrinterAlreadyInWriteModeGetsNoEntry)
{
    SimRig rig(Options([](auto& o) { o.startInWriteMode = true; }));
    ASSERT_EQ(rig.engine.OpenPort(), kStepOk);
    ASSERT_EQ(rig.engine.SyncPrinter(), kStepOk);
    EXPECT_EQ(rig.engine.InWriteMode, 1);
    EXPECT_EQ(rig.engine.EnterWriteMode(rig.OwnEntry()), kStepOk);
    EXPECT_TRUE(rig.printer.LogOf(sim::Frame::WriteModeEntry).empty());
}

// Opening succeeds because the port itself works; the silence shows only once SyncPrinter waits
// for an answer.
TEST(SyncAndWriteMode, SilentPrinterDoesNotSynchronise)
{
    SimRig rig;
    rig.AddFault("identify*-1=none");
    ASSERT_EQ(rig.engine.OpenPort(), kStepOk);
    EXPECT_EQ(rig.engine.SyncPrinter(), kIdNoSync);
}

TEST(SyncAndWriteMode, UsbRepliesWithFlowBytesAreRead)
{
    // A USB read hands over the flow bytes together with the reply behind them.
    SimRig rig(Options(), kIfUsb);
    // 0x13 is XOFF. If it were taken as the reply's first byte, the identification would be
    // misread and the later checks would fail.
    rig.AddFault("identify:1=flow,0x13");
    ASSERT_EQ(rig.engine.OpenPort(), kStepOk);
    ASSERT_EQ(rig.engine.SyncPrinter(), kStepOk);
    EXPECT_EQ(rig.engine.InWriteMode, 0);
    EXPECT_EQ(rig.engine.EnterWriteMode(rig.OwnEntry()), kStepOk);
}

// One row of the entry table: a fault in the printer's answers, the state of the ID check, and the
// result EnterWriteMode must give.
struct EntryCase {
    const char* name;
    const char* fault; // nullptr: none
    int ptrIdCheck;
    int idOffset; // added to the printer's ID for the file's header ID
    int result;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of its raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class EntryTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryTable, GivesItsResult)
{
    const EntryCase& c = GetParam();
    SimRig rig;
    if (c.fault)
        rig.AddFault(c.fault);
    rig.switches.ptrIDCheck = c.ptrIdCheck;
    ASSERT_EQ(rig.engine.OpenPort(), kStepOk);
    ASSERT_EQ(rig.engine.SyncPrinter(), kStepOk);
    TFirmFile entry;
    // The cast wraps at 255, so an offset of 1 gives a different ID for any printer ID.
    entry.HeaderID = std::uint8_t(rig.printer.Identity().printerId + c.idOffset);
    EXPECT_EQ(rig.engine.EnterWriteMode(entry), c.result);
    const bool boxed = !rig.host.boxes.empty() && rig.host.boxes.back().text == "Printer ID Check Enabled == false";
    // The message box must appear exactly when the ID check is off, whatever the result of the
    // entry is.
    EXPECT_EQ(boxed, c.ptrIdCheck != 1);
}

// The faults fall into three groups. Status 0xFF, a notice, a flow byte, a reply split into single
// bytes and a reply 5000 ms late are all still accepted. Status 0x01 and a block starting with
// neither '1' nor '9' mean that write mode was not entered. When the entry is accepted but the
// identification after it stays unanswered, the result is the one for a differing printer ID.
INSTANTIATE_TEST_SUITE_P(
    SyncAndWriteMode, EntryTable,
    ::testing::Values(EntryCase{"plain", nullptr, 1, 0, kStepOk},
                      EntryCase{"entry answered 0xFF", "entry=status,0xFF", 1, 0, kStepOk},
                      EntryCase{"notice before the status", "entry=notice,WAIT", 1, 0, kStepOk},
                      EntryCase{"XON inside the status", "entry=flow,0x11", 1, 0, kStepOk},
                      EntryCase{"status split byte by byte", "entry=split,30", 1, 0, kStepOk},
                      EntryCase{"late status", "entry=late,5000", 1, 0, kStepOk},
                      EntryCase{"entry refused", "entry=status,0x01", 1, 0, kIdWriteModeNotEntered},
                      EntryCase{"entry garbled", "entry=replace,585A41", 1, 0, kIdWriteModeNotEntered},
                      EntryCase{"different printer ID", nullptr, 1, 1, kIdPrinterIdDiffers},
                      EntryCase{"check off accepts another ID", nullptr, 0, 1, kStepOk},
                      EntryCase{"no write-mode answer after the entry", "identify:1#1=none", 1, 0,
                                kIdPrinterIdDiffers}));

// State is 0 here, where the engine's seconds do not count up, so the wait needs an end that does
// not depend on them. In virtual time it must last at least 30 seconds and at most 34.
TEST(SyncAndWriteMode, SilentEntryEndsWithinItsDeadlineOutsideAWrite)
{
    SimRig rig;
    rig.AddFault("entry=none");
    ASSERT_EQ(rig.engine.OpenPort(), kStepOk);
    ASSERT_EQ(rig.engine.SyncPrinter(), kStepOk);
    ASSERT_EQ(rig.engine.State, 0u);
    const auto t0 = rig.host.NowMs();
    EXPECT_EQ(rig.engine.EnterWriteMode(rig.OwnEntry()), kIdWriteModeNotEntered);
    EXPECT_GE(rig.host.NowMs() - t0, 30000);
    EXPECT_LE(rig.host.NowMs() - t0, 34000);
}

// Asks the three write-mode queries in turn for printers with different abilities. hsOk and sizeOk
// are the return values of the queries, offered and size the values they hand back.
TEST(WriteModeQueries, Answers)
{
    struct Case {
        const char* name;
        std::function<void(sim::BootOptions&)> edit;
        bool hsOk, offered;
        bool sizeOk;
        std::uint32_t size;
        int bootType;
    };
    // A printer that does not offer the block protocol, or does not know the query, is no error:
    // the query answers true with offered false. Boot types w and E give 0, type A gives 1.
    const Case cases[] = {
        {"block protocol, 64 KB, type A", {}, true, true, true, 65536, 1},
        {"not offered", [](auto& o) { o.highSpeed = sim::HighSpeed::NotOffered; }, true, false, false, 0, 1},
        {"query unknown", [](auto& o) { o.highSpeed = sim::HighSpeed::Unknown; }, true, false, false, 0, 1},
        {"32 KB, boot type w",
         [](auto& o) {
             // The size is handed back in bytes: 32 * 1024 = 32768.
             o.maxBlockKB = 32;
             o.identity.bootType = 'w';
         },
         true, true, true, 32768, 0},
        {"3 KB is no size",
         [](auto& o) {
             // 3 KB is refused, as 128 KB is in the last row: the query fails and size comes back
             // as 0, not as the printer's figure.
             o.maxBlockKB = 3;
             o.identity.bootType = 'E';
         },
         true, true, false, 0, 0},
        {"128 KB is no size", [](auto& o) { o.maxBlockKB = 128; }, true, true, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig(Options(c.edit));
        rig.IntoWriteMode();
        // Starts as the opposite of the expected value, so a query that leaves it untouched fails
        // the test. The start values of size and type below serve the same end, as no row expects
        // 1 or -1.
        bool offered = !c.offered;
        EXPECT_EQ(rig.engine.QueryHighSpeedProtocol(offered), c.hsOk);
        EXPECT_EQ(offered, c.offered);
        // The block size is a question of the block protocol, so it is asked only where the
        // protocol is offered.
        if (c.offered) {
            std::uint32_t size = 1;
            EXPECT_EQ(rig.engine.QueryMaxBlockSize(size), c.sizeOk);
            EXPECT_EQ(size, c.size);
        }
        int type = -1;
        EXPECT_TRUE(rig.engine.QueryBootType(type));
        EXPECT_EQ(type, c.bootType);
    }
}

// The answer is replaced by five bytes. The query must then fail and also clear offered, which
// starts as true, so that a caller looking only at the flag does not use the protocol.
TEST(WriteModeQueries, FiveByteProtocolAnswerIsUnusable)
{
    SimRig rig;
    rig.AddFault("query:40=replace,3131310100");
    rig.IntoWriteMode();
    bool offered = true;
    EXPECT_FALSE(rig.engine.QueryHighSpeedProtocol(offered));
    EXPECT_FALSE(offered);
}

// One row of the check table. Each entry is a triple of item number, operator and operand; items
// holds the values the printer answers with, and queries is the number of questions the check may
// ask.
struct CheckCase {
    const char* name;
    std::vector<std::array<std::uint8_t, 3>> entries;
    std::map<std::uint8_t, std::uint8_t> items;
    int result;
    std::size_t queries;
};

TEST(CheckInfoRecord03, OperatorsAndFailureIds)
{
    // The printer's value stands on the left: {20, 2, 4} with an answer of 8 tests 8 >= 4.
    // Operators 0 to 3 are =, <>, >= and <=, unsigned; 4 wants all bits of the operand set, 5 none
    // of them; 6 and 7 are >= and <= on signed bytes. So 0x7F against 0xFE passes operator 6 as
    // 127 >= -2, but fails operator 2 as 127 >= 254. For operator 4, 0x80 lacks bit 0 of 0x81 and
    // fails.
    const CheckCase cases[] = {
        {"no entries", {}, {}, kStepOk, 0},
        {"= passes", {{20, 0, 8}}, {{20, 8}}, kStepOk, 1},
        {"= fails: main ROM size", {{20, 0, 8}}, {{20, 9}}, 10303, 1},
        {"<> fails: sub ROM size", {{21, 1, 4}}, {{21, 4}}, 10304, 1},
        {">= passes", {{20, 2, 4}}, {{20, 8}}, kStepOk, 1},
        {">= fails", {{20, 2, 4}}, {{20, 2}}, 10303, 1},
        {"<= fails: memory", {{25, 3, 4}}, {{25, 5}}, 10307, 1},
        {"all bits fail: DIP switch", {{30, 4, 0x81}}, {{30, 0x80}}, 10308, 1},
        {"no bit fails: DIP switch", {{30, 5, 0x80}}, {{30, 0x81}}, 10308, 1},
        {"signed >= passes", {{1, 6, 0xFE}}, {{1, 0x7F}}, kStepOk, 1},
        {"unsigned >= fails: printer information", {{1, 2, 0xFE}}, {{1, 0x7F}}, 10305, 1},
        {"signed <= fails: high-speed info", {{45, 7, 0xFE}}, {{45, 0x7F}}, 10309, 1},
        {"operator 9 never passes: version info", {{12, 9, 0}}, {{12, 5}}, 10306, 1},
        {"printer ID item", {{0, 1, 0x20}}, {}, 10301, 1},
        {"boot ID item", {{10, 0, 0x99}}, {}, 10302, 1},
        {"item outside the table", {{55, 0, 1}}, {{55, 2}}, 10300, 1},
        {"negative item", {{0xF0, 0, 1}}, {{0xF0, 2}}, 10300, 1},
        {"stops at the first failure",
         {{20, 0, 1}, {21, 0, 7}, {22, 0, 5}, {23, 0, 9}},
         {{20, 1}, {21, 7}, {22, 6}, {23, 9}},
         10307,
         3},
        // A value byte of 0 reads as the end of the reply: unreadable.
        {"zero value", {{20, 0, 0}}, {}, kIdCheckGeneral, 1},
    };
    // The result ID depends on the item that failed, not on the operator. Checking ends at the
    // first failure: in the row with four entries item 22 answers 6 instead of 5, so three queries
    // are sent and item 23 is not asked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig(Options([&](auto& o) { o.identity.items = c.items; }));
        rig.IntoWriteMode();
        TFirmFile entry;
        entry.CheckCount = std::uint32_t(c.entries.size());
        // The triples are stored flat, three bytes for each entry, so CheckCount must be the
        // number of triples and not of bytes.
        for (const auto& e : c.entries)
            entry.CheckEntries.insert(entry.CheckEntries.end(), e.begin(), e.end());
        // Taken after entering write mode, so that queries sent on the way there are not counted.
        const std::size_t before = rig.printer.LogOf(sim::Frame::WriteModeQuery).size();
        EXPECT_EQ(rig.engine.CheckInfoRecord03(entry), c.result);
        EXPECT_EQ(rig.printer.LogOf(sim::Frame::WriteModeQuery).size() - before, c.queries);
    }
}

// The entry would pass if item 20 were answered, as 8 = 8, so the failure can come only from the
// missing reply.
TEST(CheckInfoRecord03, UnreadableReplyIsGeneralFailure)
{
    SimRig rig(Options([](auto& o) { o.identity.items = {{20, 8}}; }));
    rig.AddFault("query:20=none");
    rig.IntoWriteMode();
    TFirmFile entry;
    entry.CheckCount = 1;
    entry.CheckEntries = {20, 0, 8};
    EXPECT_EQ(rig.engine.CheckInfoRecord03(entry), kIdCheckGeneral);
}

// One row of the resume table: what the printer reports, what was configured for the interrupted
// run, and the file to go on with.
struct ResumeCase {
    const char* name;
    std::string mainVersion;
    std::uint8_t printerBootId;
    std::string printerBootVersion;
    std::uint8_t configuredBootId;
    std::string configuredVersion;
    int result;
    bool entered; // the write-mode entry was sent
};

TEST(ResumeCheck, Decisions)
{
    // Two decisions are made in turn. The main version must have its point in second place and no
    // blank except at the end, or be the KIV/RAD token with at most a trailing blank or (R);
    // otherwise the first file is chosen and no entry is sent. Then the boot loader is compared:
    // for ID 90 the ID alone decides and the version text is ignored, for ID 120 the versions must
    // match, without regard to case.
    const ResumeCase cases[] = {
        {"boot ID below 100 equal", "1.00", 90, "B1.00", 90, "other", kIdResumeMainFile, true},
        {"boot ID below 100 different", "1.00", 90, "B1.00", 91, "B1.00", kIdResumeFirstFile, true},
        {"boot ID 120, same version in other case", "1.00", 120, "b2.10", 120, "B2.10", kIdResumeMainFile, true},
        {"boot ID 120, other version", "1.00", 120, "B2.10", 120, "B2.11", kIdResumeFirstFile, true},
        {"version with one trailing blank", "1.00 ", 90, "B", 90, "", kIdResumeMainFile, true},
        {"token version", "KIV/RAD(R)", 90, "B", 90, "", kIdResumeMainFile, true},
        {"token version with a trailing blank", "KIV/RAD ", 90, "B", 90, "", kIdResumeMainFile, true},
        {"token version with more text", "KIV/RAD 2", 90, "B", 90, "", kIdResumeFirstFile, false},
        {"point in third place", "10.0", 90, "B", 90, "", kIdResumeFirstFile, false},
        {"blank not at the end", "V1.00 beta", 90, "B", 90, "", kIdResumeFirstFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig(Options([&](auto& o) {
            o.identity.mainVersion = c.mainVersion;
            o.identity.bootId = c.printerBootId;
            o.identity.bootVersion = c.printerBootVersion;
        }));
        // ResumeCheck opens the port and synchronises by itself, so the test does neither
        // beforehand.
        EXPECT_EQ(rig.engine.ResumeCheck(rig.printer.Identity().printerId, c.configuredBootId, c.configuredVersion),
                  c.result);
        EXPECT_EQ(rig.printer.LogOf(sim::Frame::WriteModeEntry).size(), c.entered ? 1u : 0u);
        // Whichever file is chosen, the engine must be idle again afterwards.
        EXPECT_EQ(rig.engine.State, 0u);
    }
}

// Covers the three obstacles in the order they are met: the port, the synchronisation, the printer
// ID. Each gives its own failure result rather than a choice of file.
TEST(ResumeCheck, UnreachablePrinterEndsTheRun)
{
    {
        SimRig rig;
        rig.port.openResult = 1;
        EXPECT_EQ(rig.engine.ResumeCheck(0x20, 90, ""), kIdPortNotOpened);
    }
    {
        SimRig rig;
        rig.AddFault("identify*-1=none");
        EXPECT_EQ(rig.engine.ResumeCheck(0x20, 90, ""), kIdNoSync);
    }
    {
        SimRig rig;
        EXPECT_EQ(rig.engine.ResumeCheck(0x21, 90, ""), kIdPrinterIdDiffers);
    }
}

// One row of the negotiation table. printerSpeeds are the speeds the simulated printer accepts,
// and finalBps is the speed the engine's port must have at the end.
struct NegotiationCase {
    const char* name;
    int bps;
    int parity;
    std::vector<int> printerSpeeds;
    const char* fault;
    int result;
    std::vector<int> offered; // r of every SpeedChange sent
    int finalBps;
};

TEST(NegotiateBaudRate, Table)
{
    const std::vector<int> all = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
    // An offer r stands for r * 2400 bit/s, so 48 is 115200, 24 is 57600 and 16 is 38400. Offers
    // start at the top and go down while they stay above the current speed. From 19200 with a
    // printer that knows 38400, 48 and 24 are refused and 16 is taken. From 57600 only 48 is left
    // to offer, and its refusal is no error. An unanswered offer ends the negotiation at the old
    // speed, without trying a lower one.
    const NegotiationCase cases[] = {
        {"19200 even, refusals down to 38400", 19200, 2, {19200, 38400}, nullptr, kStepOk, {48, 24, 16}, 38400},
        {"9600 straight to 115200", 9600, 0, all, nullptr, kStepOk, {48}, 115200},
        {"57600 refused keeps the speed", 57600, 1, {57600}, nullptr, kStepOk, {48}, 57600},
        {"already at 115200", 115200, 0, all, nullptr, kStepOk, {}, 115200},
        {"1200 never offers 2400", 1200, 0, {1200}, nullptr, kStepOk, {48, 24, 16, 8, 4, 2}, 1200},
        {"14400 has no index", 14400, 0, all, nullptr, kIdNegotiation, {}, 14400},
        {"mark parity", 9600, 3, all, nullptr, kIdNegotiation, {}, 9600},
        {"echo fails, the new speed stays", 9600, 0, all, "echo#5=failecho", kIdNegotiation, {48}, 115200},
        {"speed change unanswered", 9600, 0, all, "speed=none", kStepOk, {48}, 9600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig(Options([&](auto& o) {
            o.line = sim::LineParams{c.bps, c.parity};
            o.speeds = c.printerSpeeds;
        }));
        if (c.fault)
            rig.AddFault(c.fault);
        rig.settings.Negotiation = 1;
        // The settings must reach the engine before the port is opened on the way into write mode,
        // since opening may switch negotiation off again.
        rig.engine.SetCommSettings(rig.settings);
        rig.IntoWriteMode();
        EXPECT_EQ(rig.engine.NegotiateBaudRate(), c.result);
        std::vector<int> offered;
        for (const auto& f : rig.printer.LogOf(sim::Frame::SpeedChange))
            offered.push_back(f.param);
        EXPECT_EQ(offered, c.offered);
        // The port holds a speed code, not bits per second, so it is converted before the
        // comparison.
        EXPECT_EQ(BaudRateOfCode(rig.serial.GetBaudRate()), c.finalBps);
        if (c.result == kStepOk) {
            // The printer still understands us at the final speed.
            EXPECT_EQ(rig.engine.CheckPrinterID(rig.printer.Identity().printerId), 1);
        }
    }
}

// Checks the bytes of the frame itself: 0x30 is the offer 48 for 115200 bit/s, and the 2 after it
// is the code for even parity.
TEST(NegotiateBaudRate, FrameCarriesParityCode)
{
    SimRig rig(Options([](auto& o) { o.line = sim::LineParams{19200, 2}; }));
    rig.settings.Negotiation = 1;
    rig.engine.SetCommSettings(rig.settings);
    rig.IntoWriteMode();
    ASSERT_EQ(rig.engine.NegotiateBaudRate(), kStepOk);
    const auto frames = rig.printer.LogOf(sim::Frame::SpeedChange);
    ASSERT_EQ(frames.size(), 1u);
    // The length is given because the frame contains a NUL, at which a plain string constructor
    // would stop.
    EXPECT_EQ(frames[0].head, std::string("\x1C\x68\x00\x30\x02\x01\x01", 7));
    // An accepted speed is proved by 128 echo frames before the negotiation counts as successful.
    EXPECT_EQ(rig.printer.LogOf(sim::Frame::Echo).size(), 128u);
}

// Negotiation belongs to the serial link. On the other links it answers 0 and sends no speed
// change even when the settings ask for it.
TEST(NegotiateBaudRate, NotApplicable)
{
    for (int ifKind : {kIfParallel, kIfUsb, kIfEthernet}) {
        SimRig rig({}, ifKind);
        rig.settings.Negotiation = 1;
        rig.engine.SetCommSettings(rig.settings);
        rig.IntoWriteMode();
        EXPECT_EQ(rig.engine.NegotiateBaudRate(), 0);
        EXPECT_TRUE(rig.printer.LogOf(sim::Frame::SpeedChange).empty());
    }
    // On a serial link with the default settings negotiation is not wanted, which also gives 0.
    SimRig off;
    off.IntoWriteMode();
    EXPECT_EQ(off.engine.NegotiateBaudRate(), 0);
    // The maker's virtual serial driver switches negotiation off at opening.
    SimRig virt;
    // The path must be set before IntoWriteMode opens the port, because the driver is recognised
    // at opening.
    virt.serial.devicePath = "/dev/ORVCE0";
    virt.settings.Negotiation = 1;
    virt.engine.SetCommSettings(virt.settings);
    virt.IntoWriteMode();
    EXPECT_EQ(virt.engine.VirtualComPort, 1u);
    EXPECT_EQ(virt.engine.NegotiateBaudRate(), 0);
}

} // namespace
} // namespace qv
