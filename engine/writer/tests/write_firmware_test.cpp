// Write of one file against the simulated printer in the same process
// (virtual time): events, failures, stop checks and the restart paths.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/writer/tests/firmware_files.h"
#include "engine/writer/tests/sim_rig.h"
#include "engine/writer/tests/test_page.h"

namespace qv {
namespace {

using testing_support::FirmwareFolder;
using testing_support::SimRig;
using testing_support::TestPage;

// Answers the engine's network calls without a network and counts them. Both queries succeed, so
// the restart paths are not held up by a failed lookup.
class NetStub : public NetControl {
public:
    void SetAddress(const std::string& a) override { address = a; }
    bool ZelpIsVix() override
    {
        ++vixCalls;
        return true;
    }
    bool GetIFInfo(std::uint32_t& flag1) override
    {
        flag1 = 7;
        ++infoCalls;
        return true;
    }
    std::string address;
    int vixCalls = 0;
    int infoCalls = 0;
};

struct Write {
    FirmwareFolder folder;
    std::unique_ptr<SimRig> rig;
    std::unique_ptr<TestPage> page;
    NetStub net;
    std::vector<std::pair<int, int>> progress;
    std::vector<std::tuple<int, bool, int>> times;
    std::vector<int> statuses;
    std::vector<std::uint32_t> interfaceFlags;

    // The callbacks and the network pointer refer to members of this object, so it must stay where
    // it was built. The page shares the rig's settings, which lets the communication test and the
    // engine work from the same values.
    explicit Write(sim::BootOptions options = {}, int ifKind = kIfSerial)
    {
        rig = std::make_unique<SimRig>(std::move(options), ifKind);
        page = std::make_unique<TestPage>(rig->settings);
        page->Bind(rig->engine);
        rig->engine.SetNetControl(&net);
        rig->engine.OnProgress = [this](int p, int phase) { progress.emplace_back(p, phase); };
        rig->engine.OnTime = [this](int s, bool v, int st) { times.emplace_back(s, v, st); };
        rig->engine.OnStatus = [this](int flag) { statuses.push_back(flag); };
        rig->engine.SetInterfaceFlags = [this](std::uint32_t f) { interfaceFlags.push_back(f); };
        // A printer restarted by the exit comes back after its restart time.
        rig->printer.Options().restartMs = 2000;
    }
    std::string File(sim::TestFirmware fw, const std::string& name = "fw.mot")
    {
        // The ID is taken from the printer at the moment of the call and replaces whatever fw
        // held. A test that wants a mismatch therefore has to change the printer's ID after
        // calling File; a change made before would simply be copied into the header.
        fw.headerId = rig->printer.Identity().printerId;
        return folder.Write(name, fw);
    }
    // Picks the positions of one phase in the order they were reported. It stays empty in a test
    // that puts its own handler in OnProgress, because the recording one is then gone.
    std::vector<int> Phase(int phase) const
    {
        std::vector<int> out;
        for (auto [p, ph] : progress)
            if (ph == phase)
                out.push_back(p);
        return out;
    }
    std::size_t Logged(sim::Frame f) const { return rig->printer.LogOf(f).size(); }
    bool FlashHolds(const sim::TestFirmware& fw) const
    {
        // Looks only at addresses the file contains; other flash content does not matter. That is
        // looser than the whole comparison used by the transfer tests.
        const auto flash = rig->printer.Flash().Bytes();
        for (const auto& [address, byte] : sim::TestFirmwareData(fw)) {
            auto it = flash.find(address);
            if (it == flash.end() || it->second != byte)
                return false;
        }
        return true;
    }
};

sim::TestFirmware Main(std::uint32_t size = 0x3000)
{
    sim::TestFirmware fw;
    fw.size = size;
    return fw;
}

TEST(WriteFirmware, EventsOfASuccessfulWrite)
{
    Write w(sim::BootOptions{});
    // At 4 KB, 0x3000 bytes make three data blocks, and the closing one is the fourth, so each
    // covers 250 of the 1000 steps. Every block reports its start and its end, which is why 250,
    // 500 and 750 appear twice in phase 2.
    w.rig->printer.Options().maxBlockKB = 4;
    const auto fw = Main(0x3000);
    EXPECT_EQ(w.rig->engine.WriteFirmware(w.File(fw), false), kIdSuccess);
    EXPECT_TRUE(w.FlashHolds(fw));
    EXPECT_EQ(w.Phase(1), (std::vector<int>{110, 130, 800, 850, 900, 950, 1000}));
    // Blocks of 4 KB over 0x3000 bytes, then the closing 'Z' block.
    EXPECT_EQ(w.Phase(2), (std::vector<int>{0, 250, 250, 500, 500, 750, 750, 1000}));
    EXPECT_EQ(w.Phase(3), (std::vector<int>{0, 20, 30, 40, 50, 1000}));
    EXPECT_EQ(w.statuses, (std::vector<int>{1}));
    EXPECT_NE(std::find(w.times.begin(), w.times.end(), std::make_tuple(0, false, 100)), w.times.end());
    EXPECT_EQ(w.rig->engine.State, 0u);
    // Timer5s is left on after a success, while a failed write leaves it off.
    EXPECT_TRUE(w.rig->engine.Timer5s);
    EXPECT_FALSE(w.rig->port.GetIsOpen());
    EXPECT_EQ(w.Logged(sim::Frame::WriteModeExit), 1u);

    // The next file of the run skips the first opening step.
    w.progress.clear();
    // The printer needs 2000 ms to restart after the exit. Moving the virtual clock by 5000 ms has
    // it back before the second file begins.
    w.rig->host.Advance(5000);
    EXPECT_EQ(w.rig->engine.WriteFirmware(w.File(Main(0x1000), "fw2.mot"), true), kIdSuccess);
    EXPECT_EQ(w.Phase(1).front(), 130);
}

TEST(WriteFirmware, EventsOfAFailedWrite)
{
    Write w;
    auto path = w.File(Main());
    // Flipping one bit after the file was made is what creates the mismatch. The write then ends
    // at 850, before the steps 900 to 1000 and before a single transfer event, so the comparison
    // precedes them.
    w.rig->printer.MutableIdentity().printerId ^= 1;
    EXPECT_EQ(w.rig->engine.WriteFirmware(path, false), kIdPrinterIdDiffers);
    EXPECT_EQ(w.progress, (std::vector<std::pair<int, int>>{{110, 1}, {130, 1}, {800, 1}, {850, 1}}));
    EXPECT_EQ(w.statuses, (std::vector<int>{0}));
    // The entry's status wait ran outside the transfer: only idle ticks, then the clean-up.
    const std::vector<std::tuple<int, bool, int>> tail = {{0, false, 1}, {0, false, 2}, {0, false, 100}};
    ASSERT_GE(w.times.size(), 3u);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), w.times.end() - 3));
    for (const auto& [seconds, visible, state] : w.times)
        EXPECT_FALSE(visible);
}

TEST(WriteFirmware, FailuresReportOnceAndCleanUp)
{
    struct Case {
        const char* name;
        // Prepares the failure on a fresh rig and returns the path to write. The order inside
        // matters where the printer's identity is changed, since File copies the ID that is
        // current when it runs.
        std::function<std::string(Write&)> setup;
        int id;
    };
    const Case cases[] = {
        {"missing file", [](Write& w) { return (w.folder.Dir() / "none.mot").string(); }, kIdFileUnreadable},
        {"not a firmware file",
         [](Write& w) {
             // The content is a valid firmware file and only the name ends differently, so the
             // refusal comes from the extension and not from the data.
             auto path = w.File(Main(), "fw.mot");
             auto other = (w.folder.Dir() / "fw.txt").string();
             std::filesystem::copy_file(path, other);
             return other;
         },
         kIdFileNotFirmware},
        {"silent printer",
         [](Write& w) {
             w.rig->AddFault("identify*-1=none");
             return w.File(Main());
         },
         kIdNoSync},
        {"port not opened",
         [](Write& w) {
             w.rig->port.openResult = 1;
             return w.File(Main());
         },
         kIdPortNotOpened},
        {"printer ID differs",
         [](Write& w) {
             auto fw = Main();
             auto path = w.File(fw);
             w.rig->printer.MutableIdentity().printerId ^= 1;
             return path;
         },
         kIdPrinterIdDiffers},
        {"check entry fails",
         [](Write& w) {
             auto fw = Main();
             // The check entry names item 20 with the value 9, and the printer is made to report 8
             // for it. That difference ends the write with 10303, before data is sent.
             fw.checks = {{20, 0, 9}};
             w.rig->printer.MutableIdentity().items[20] = 8;
             return w.File(fw);
         },
         10303},
        {"transfer fails",
         [](Write& w) {
             w.rig->AddFault("data#0=status,0x7F");
             return w.File(Main());
         },
         kIdWriteStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write w;
        const std::string path = c.setup(w);
        EXPECT_EQ(w.rig->engine.WriteFirmware(path, true), c.id);
        // Comparing the whole list demands exactly one report: a second one, or a success sent
        // before the failure, would fail here too.
        EXPECT_EQ(w.statuses, (std::vector<int>{0}));
        EXPECT_FALSE(w.rig->port.GetIsOpen());
        EXPECT_FALSE(w.rig->engine.Timer5s);
        EXPECT_FALSE(w.rig->engine.TimerIsOn());
        ASSERT_GE(w.times.size(), 3u);
        EXPECT_EQ(w.times.back(), std::make_tuple(0, false, 100));
    }
}

TEST(WriteFirmware, ThirdSynchronisationAttemptStillWrites)
{
    Write w;
    // Counts start at 0, so the first two identifications stay unanswered and the third gets
    // through. An engine that gave up after two attempts would fail here.
    w.rig->AddFault("identify:1#0=none");
    w.rig->AddFault("identify:1#1=none");
    EXPECT_EQ(w.rig->engine.WriteFirmware(w.File(Main()), false), kIdSuccess);
}

TEST(WriteFirmware, TransferSwitchOff)
{
    Write w;
    // With the transfer off the printer is still taken into write mode and out again, and the file
    // is reported as a success although no block or record was sent.
    w.rig->switches.transferOn = false;
    EXPECT_EQ(w.rig->engine.WriteFirmware(w.File(Main()), false), kIdSuccess);
    EXPECT_EQ(w.Logged(sim::Frame::WriteModeEntry), 1u);
    EXPECT_EQ(w.Logged(sim::Frame::BlockHeader) + w.Logged(sim::Frame::Record), 0u);
    EXPECT_EQ(w.Logged(sim::Frame::WriteModeExit), 1u);
    EXPECT_EQ(w.statuses, (std::vector<int>{1}));
}

TEST(WriteFirmware, InfoCheckSkipWritesPastAFailingEntry)
{
    // The same entry fails the write without the switch ("check entry fails" above).
    Write w;
    w.rig->switches.skipInfoCheck = true;
    auto fw = Main();
    fw.checks = {{20, 0, 9}};
    w.rig->printer.MutableIdentity().items[20] = 8;
    EXPECT_EQ(w.rig->engine.WriteFirmware(w.File(fw), false), kIdSuccess);
    EXPECT_TRUE(w.FlashHolds(fw));
}

TEST(WriteFirmware, StopAtACheckpoint)
{
    // The three positions cover the opening from end to end: 110 is the first step, 900 comes
    // after the ID comparison, which ends a failing write at 850, and 1000 is the last step. The
    // stop is raised inside the progress event, so the engine has to look at the request after
    // reporting the position.
    for (int stopAt : {110, 900, 1000}) {
        SCOPED_TRACE(stopAt);
        Write w;
        w.rig->engine.OnProgress = [&](int p, int phase) {
            if (phase == 1 && p == stopAt)
                w.rig->engine.SetStopRequest(true);
        };
        EXPECT_EQ(w.rig->engine.WriteFirmware(w.File(Main()), false), kIdUserStop);
        EXPECT_EQ(w.statuses, (std::vector<int>{0}));
        EXPECT_FALSE(w.rig->port.GetIsOpen());
        // The request must be cleared by the time the write returns, or it would carry over into
        // the next one.
        EXPECT_EQ(w.rig->engine.StopRequest, 0);
    }
}

TEST(WriteFirmware, StopDuringTransferEndsAtOnce)
{
    Write w;
    w.rig->printer.Options().maxBlockKB = 1;
    w.rig->AddFault("header#4=none");
    const auto t0 = w.rig->host.NowMs();
    w.rig->host.onPump = [&] {
        // State is 2 while data is being sent, so this condition keeps the stop out of the opening
        // steps. By then the fifth header, header#4, goes unanswered and the engine is waiting for
        // a status.
        if (w.rig->engine.State == 2 && w.rig->host.NowMs() - t0 > 3000)
            w.rig->engine.SetStopRequest(true);
    };
    EXPECT_EQ(w.rig->engine.WriteFirmware(w.File(Main(0x4000)), false), kIdUserStop);
    EXPECT_EQ(w.Logged(sim::Frame::ZeroFill), 0u);
    EXPECT_EQ(w.statuses, (std::vector<int>{0}));
}

TEST(WriteFirmware, InterruptedEarlierWriteIsFinished)
{
    sim::BootOptions o;
    // The printer is already in write mode, as after a broken-off write. The engine has to notice
    // this and go straight on, which the count of 0 entry frames proves.
    o.startInWriteMode = true;
    Write w(o);
    const auto fw = Main(0x2000);
    EXPECT_EQ(w.rig->engine.WriteFirmware(w.File(fw), true), kIdSuccess);
    EXPECT_EQ(w.Logged(sim::Frame::WriteModeEntry), 0u);
    EXPECT_TRUE(w.FlashHolds(fw));
}

TEST(WriteFirmware, DebugModeShowsTheNegotiatedSpeed)
{
    sim::BootOptions o;
    // The line starts at 19200 so that the speeds before and after negotiation differ. With equal
    // speeds the test could not tell whether the second value was really taken after the change to
    // 115200.
    o.line = sim::LineParams{19200, 0};
    Write w(o);
    w.rig->switches.debugMode = true;
    w.rig->settings.Negotiation = 1;
    w.rig->engine.SetCommSettings(w.rig->settings);
    EXPECT_EQ(w.rig->engine.WriteFirmware(w.File(Main()), false), kIdSuccess);
    EXPECT_EQ(w.rig->outputs.speedBefore, 19200);
    EXPECT_EQ(w.rig->outputs.speedAfter, 115200);
    EXPECT_TRUE(w.rig->outputs.statusBarBlanked);
}

// ---------------------------------------------------------------- restart paths

struct RestartCase {
    // The cases below fill these fields by position. A field added or moved here shifts the
    // meaning of the values in each case, and neighbours of the same type would still compile.
    const char* name;
    int ifKind;
    char kind;
    bool last;
    // 1 leads to the exit path and 2 to the reset path where the interface has one: plain serial
    // ignores 2, and USB takes the exit all the same.
    int resetMode;
    std::string board, revision;
    bool versionCheck;
    bool virtualCom;
    bool keepOpen;
    // What reaches the printer and what happens
    std::size_t exits;
    std::size_t resets;
    // Each pair holds the keep and full arguments in the order the page logged them. An empty list
    // means that no communication test may run.
    std::vector<std::pair<bool, bool>> commTests;
    std::vector<int> marks;  // phase-3 positions that must appear
    std::vector<int> absent; // and must not
    bool openAtEnd;
};

TEST(WriteFirmware, RestartPaths)
{
    using P = std::vector<std::pair<bool, bool>>;
    // A communication test is expected only after the last file, and being last is not enough. The
    // serial 'M' file with version check gets one, and its probe raises the exits from 1 to 2. The
    // serial 'B' file gets none even with version check and stays at 1, and so does the USB 'M'
    // file without it.
    const RestartCase cases[] = {
        {"serial, main, not last",
         kIfSerial,
         'M',
         false,
         1,
         "",
         "",
         false,
         false,
         false,
         1,
         0,
         {},
         {20, 50, 1000},
         {60, 100, 560},
         false},
        {"serial, main, last with version check",
         kIfSerial,
         'M',
         true,
         1,
         "",
         "",
         true,
         false,
         false,
         2,
         0,
         P{{false, true}},
         {50, 100, 560, 1000},
         {60},
         false},
        {"serial, boot, last",
         kIfSerial,
         'B',
         true,
         1,
         "",
         "",
         true,
         false,
         false,
         1,
         0,
         {},
         {5, 20, 50, 1000},
         {100, 560},
         false},
        {"serial ignores the reset mode",
         kIfSerial,
         'M',
         false,
         2,
         "",
         "",
         false,
         false,
         false,
         1,
         0,
         {},
         {20, 50},
         {500},
         false},
        {"serial, not closed", kIfSerial, 'M', false, 1, "", "", false, false, true, 1, 0, {}, {50, 1000}, {}, true},
        {"parallel, file kind F, last",
         kIfParallel,
         'F',
         true,
         1,
         "",
         "",
         false,
         false,
         false,
         2,
         0,
         P{{false, true}},
         {50, 1000},
         {560},
         false},
        {"virtual serial, reset mode, main, last",
         kIfSerial,
         'M',
         true,
         2,
         "",
         "",
         true,
         true,
         false,
         0,
         0,
         P{{false, true}},
         {50, 100, 500, 530, 545, 1000},
         {},
         false},
        {"virtual serial, exit, main, not last",
         kIfSerial,
         'M',
         false,
         1,
         "",
         "",
         false,
         true,
         false,
         1,
         0,
         {},
         {60, 110, 125, 1000},
         {},
         false},
        // The USB printer driver has no reset line: the reset mode takes the exit path.
        {"USB, reset mode, boot",
         kIfUsb,
         'B',
         false,
         2,
         "",
         "",
         false,
         false,
         false,
         1,
         0,
         {},
         {5, 20, 50, 1000},
         {60, 150, 500},
         false},
        {"USB, reset mode, main, last with version check",
         kIfUsb,
         'M',
         true,
         2,
         "",
         "",
         true,
         false,
         false,
         2,
         0,
         P{{false, true}},
         {50, 60, 110, 125, 1000},
         {500, 530},
         false},
        {"USB, exit, boot",
         kIfUsb,
         'B',
         false,
         1,
         "",
         "",
         false,
         false,
         false,
         1,
         0,
         {},
         {5, 20, 50, 1000},
         {60, 120},
         false},
        {"USB, exit, main",
         kIfUsb,
         'M',
         true,
         1,
         "",
         "",
         false,
         false,
         false,
         1,
         0,
         {},
         {50, 60, 110, 125, 1000},
         {},
         false},
        {"USB, exit, main, last with version check",
         kIfUsb,
         'M',
         true,
         1,
         "",
         "",
         true,
         false,
         false,
         2,
         0,
         P{{false, true}},
         {50, 60, 110, 125, 1000},
         {},
         false},
        {"network, reset mode, main, last",
         kIfEthernet,
         'M',
         true,
         2,
         "W52",
         "RevD",
         true,
         false,
         false,
         1,
         1,
         P{{false, true}},
         {50, 100, 500, 530, 625, 1000},
         {},
         false},
        {"network LXX, reset mode, main",
         kIfEthernet,
         'M',
         false,
         2,
         "LXX",
         "RevD",
         false,
         false,
         false,
         1,
         1,
         {},
         {100, 500, 1000},
         {530},
         false},
        {"network, exit, main, last, RevD",
         kIfEthernet,
         'M',
         true,
         1,
         "W52",
         "RevD",
         true,
         false,
         false,
         1,
         1,
         P{{true, true}},
         {50, 125, 605, 900, 1000},
         {},
         false},
        {"network LXX, exit, main, last, RevI",
         kIfEthernet,
         'M',
         true,
         1,
         "LXX",
         "RevI",
         true,
         false,
         false,
         3,
         2,
         P{{false, true}},
         {50, 125, 345, 605, 900, 1000},
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write w(sim::BootOptions{}, c.ifKind);
        w.rig->switches.resetMode = c.resetMode;
        w.rig->switches.boardLabel = c.board;
        w.rig->switches.revisionLabel = c.revision;
        w.rig->switches.versionCheckPossible = c.versionCheck;
        w.rig->switches.keepPortOpen = c.keepOpen;
        w.rig->switches.closeWait = "2";
        // The interface kind stays serial in these cases; the device path alone makes the engine
        // treat the port as a virtual one and choose another restart path.
        if (c.virtualCom)
            w.rig->serial.devicePath = "/dev/orvce3";
        sim::TestFirmware fw = Main(0x1000);
        fw.kind = c.kind;
        EXPECT_EQ(w.rig->engine.WriteFirmware(w.File(fw), c.last), kIdSuccess);
        EXPECT_EQ(w.statuses, (std::vector<int>{1}));
        // Exit frames of the write and of a re-identification's probe.
        EXPECT_EQ(w.Logged(sim::Frame::WriteModeExit), c.exits);
        EXPECT_EQ(w.Logged(sim::Frame::ResetLine), c.resets);
        EXPECT_EQ(w.page->calls, c.commTests);
        const auto phase3 = w.Phase(3);
        // Marks are tested for presence, not for order, so a path is recognised by the positions
        // it passes and by those it must not touch. Only the final 1000 is tied to its place.
        for (int m : c.marks)
            EXPECT_NE(std::find(phase3.begin(), phase3.end(), m), phase3.end()) << "missing " << m;
        for (int m : c.absent)
            EXPECT_EQ(std::find(phase3.begin(), phase3.end(), m), phase3.end()) << "unexpected " << m;
        EXPECT_EQ(phase3.back(), 1000);
        EXPECT_EQ(w.rig->port.GetIsOpen(), c.openAtEnd);
    }
}

TEST(WriteFirmware, ReconnectGivesUpButTheFileCounts)
{
    // A USB printer that never comes back: the exit path's reconnection ends
    // after its budget and the file is still reported as written.
    Write w(sim::BootOptions{}, kIfUsb);
    const std::string path = w.File(Main(0x1000));
    // The port starts refusing at position 60 of phase 3, when the data is already written, so the
    // opening and the transfer run undisturbed. This handler replaces the recording one, which is
    // why the test looks at statuses and time instead of positions.
    w.rig->engine.OnProgress = [&](int p, int phase) {
        if (phase == 3 && p == 60)
            w.rig->port.openResult = 1;
    };
    const auto t0 = w.rig->host.NowMs();
    EXPECT_EQ(w.rig->engine.WriteFirmware(path, true), kIdSuccess);
    EXPECT_LT(w.rig->host.NowMs() - t0, 120000);
    EXPECT_EQ(w.statuses, (std::vector<int>{1}));
}

TEST(WriteFirmware, ReconnectScores)
{
    struct Case {
        int ifKind;
        bool opens;
        std::uint32_t budget;
        // Rounds follow from the score reaching its limit. USB that does not open counts 2, 4, 6,
        // 8 and stops after 4 rounds; USB that opens but stays silent counts 3, 6, 9 and stops
        // after 3. For the network a budget of 64 sets the limit at 16, and six rounds of 3 make
        // 18.
        int rounds;
    };
    // Not opening costs 2 a round, a silent printer 3; USB gives up at 8,
    // network at budget / 4, a plain serial line at 8 as well.
    const Case cases[] = {
        {kIfUsb, false, 32, 4},     {kIfUsb, true, 32, 3},     {kIfEthernet, false, 32, 4},
        {kIfEthernet, true, 64, 6}, {kIfSerial, false, 32, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ifKind << (c.opens ? " opens" : " closed") << " budget " << c.budget);
        Write w(sim::BootOptions{}, c.ifKind);
        w.rig->engine.ReconnectBudget = c.budget;
        // The two faults part the failures: either the port refuses to open, or it opens and the
        // printer never identifies itself. Each has its own result id.
        if (!c.opens)
            w.rig->port.openResult = 1;
        else
            w.rig->AddFault("identify*-1=none");
        const std::size_t initsBefore = w.Logged(sim::Frame::Init);
        const int rc = w.rig->engine.Reconnect(120, 340, 3);
        EXPECT_EQ(rc, c.opens ? kIdNoSync : kIdPortNotOpened);
        // With an open port a round is counted by its Init frame. A closed port lets nothing reach
        // the printer, so progress events are counted instead: six a round with one fewer in
        // total, which gives 23 for four rounds.
        if (c.opens)
            EXPECT_EQ(int(w.Logged(sim::Frame::Init) - initsBefore), c.rounds);
        else
            EXPECT_EQ(int(w.Phase(3).size()), c.rounds * 6 - 1);
        // The second argument of Reconnect is an upper bound for the positions: however many
        // rounds are needed, the last one reported may not pass 340.
        EXPECT_LE(w.Phase(3).back(), 340);
    }
}

} // namespace
} // namespace qv
