// The communication test against the simulated printer (in process, virtual time).
#include <gtest/gtest.h>

#include "engine/writer/comm_test.h"
#include "engine/writer/tests/sim_rig.h"
#include "engine/writer/tests/test_page.h"

namespace qv {
namespace {

using testing_support::SimRig;
using testing_support::TestPage;

// The parameters of the logged Identify frames in log order, so a test can check both which
// questions were asked and their sequence.
std::vector<int> IdentifyParams(const sim::BootPrinter& p)
{
    std::vector<int> out;
    for (const auto& f : p.LogOf(sim::Frame::Identify))
        out.push_back(f.param);
    return out;
}

// Runs with both flags off: the fourth argument is off, so the printer is taken out of write mode
// and the port closed, and the quick box is not set, so everything is still queried.
TEST(CommTest, NormalPrinter)
{
    SimRig rig;
    TestPage page(rig.settings);
    EXPECT_EQ(CommTest(rig.engine, page, false, false), kIdCommTestOk);
    const TQVIDFile& info = page.PrinterInfo;
    const sim::BootIdentity& id = rig.printer.Identity();
    EXPECT_EQ(info.PrinterID, id.printerId);
    EXPECT_EQ(info.TypeID, id.typeId);
    EXPECT_EQ(info.MainID, id.mainId);
    EXPECT_EQ(info.MainVersion, id.mainVersion);
    EXPECT_EQ(info.ModelName, id.modelName);
    EXPECT_EQ(info.SerialNumber, id.serialNumber);
    EXPECT_EQ(info.ExtraInfo, id.extraInfo);
    EXPECT_EQ(info.BootID, id.bootId);
    EXPECT_EQ(info.BootVersion, id.bootVersion);
    EXPECT_EQ(info.WriteModePrinterID, id.printerId);
    EXPECT_EQ(page.progress, 100);
    EXPECT_TRUE(page.nextEnabled);
    // One entry paired with one exit shows that the probe put the printer back.
    EXPECT_EQ(rig.printer.LogOf(sim::Frame::WriteModeEntry).size(), 1u);
    EXPECT_EQ(rig.printer.LogOf(sim::Frame::WriteModeExit).size(), 1u);
    EXPECT_FALSE(rig.port.GetIsOpen());
}

// With the third argument true the test must skip its clean-up: an exit frame or a closed port
// would force the caller to synchronise and enter write mode again.
TEST(CommTest, KeepWriteModeLeavesThePrinterReady)
{
    SimRig rig;
    TestPage page(rig.settings);
    EXPECT_EQ(CommTest(rig.engine, page, true, true), kIdCommTestOk);
    EXPECT_TRUE(rig.port.GetIsOpen());
    EXPECT_EQ(rig.printer.Mode(), sim::BootMode::Write);
    EXPECT_TRUE(rig.printer.LogOf(sim::Frame::WriteModeExit).empty());
}

// A printer already in write mode is asked only Identify 1 and 'A'. No entry is sent, and no exit
// either, since the test did not cause the mode. The main firmware's fields keep their unset
// values, 255 for MainID and empty strings, and progress stops at 44.
TEST(CommTest, PrinterFoundInWriteMode)
{
    sim::BootOptions o;
    o.startInWriteMode = true;
    SimRig rig(o);
    TestPage page(rig.settings);
    EXPECT_EQ(CommTest(rig.engine, page, false, true), kIdCommTestOk);
    const TQVIDFile& info = page.PrinterInfo;
    EXPECT_EQ(IdentifyParams(rig.printer), (std::vector<int>{1, 'A'}));
    EXPECT_TRUE(rig.printer.LogOf(sim::Frame::WriteModeEntry).empty());
    EXPECT_TRUE(rig.printer.LogOf(sim::Frame::WriteModeExit).empty());
    EXPECT_EQ(info.BootVersion, rig.printer.Identity().bootVersion);
    EXPECT_EQ(info.BootID, rig.printer.Identity().bootId);
    EXPECT_TRUE(info.MainVersion.empty());
    EXPECT_TRUE(info.ModelName.empty());
    EXPECT_EQ(info.MainID, 255);
    EXPECT_EQ(page.progress, 44);
}

// An early end still answers kIdCommTestOk. Only BootID left at 0 and the Next button left
// disabled tell it from a full test, so callers cannot go by the result alone.
TEST(CommTest, BootTypeEWEndsEarlyAndThenProbesAgain)
{
    sim::BootOptions o;
    o.startInWriteMode = true;
    o.identity.bootType = 'e';
    SimRig rig(o);
    TestPage page(rig.settings);
    page.closeCheck = true;
    rig.port.Open();
    EXPECT_EQ(CommTest(rig.engine, page, false, true), kIdCommTestOk);
    EXPECT_EQ(page.PrinterInfo.BootID, 0);
    EXPECT_EQ(page.BootTypeEW, 1u);
    EXPECT_EQ(page.BootTypeOther, 1u);
    EXPECT_FALSE(page.nextEnabled);
    EXPECT_FALSE(rig.port.GetIsOpen());
}

// The boot type found by one run steers the next through the page, so the same page must serve all
// three runs. The log is never cleared and its entry count is cumulative: 1 after the first run,
// still 1 after the second, which ends early, and 2 after the third, which probes again.
TEST(CommTest, ProbeThatReportsBootTypeWMakesTheNextTestEndEarly)
{
    sim::BootOptions o;
    o.identity.bootType = 'W';
    SimRig rig(o);
    TestPage page(rig.settings);
    EXPECT_EQ(CommTest(rig.engine, page, false, true), kIdCommTestOk);
    EXPECT_EQ(page.BootTypeOther, 0u);
    EXPECT_EQ(page.BootTypeEW, 1u);
    rig.host.Advance(5000); // the printer restarts after the exit
    EXPECT_EQ(CommTest(rig.engine, page, false, true), kIdCommTestOk);
    EXPECT_EQ(rig.printer.LogOf(sim::Frame::WriteModeEntry).size(), 1u);
    EXPECT_EQ(page.PrinterInfo.BootID, 0);
    rig.host.Advance(5000);
    EXPECT_EQ(CommTest(rig.engine, page, false, true), kIdCommTestOk);
    EXPECT_EQ(rig.printer.LogOf(sim::Frame::WriteModeEntry).size(), 2u);
}

// Each block builds its own rig, so a fault or a failed open cannot carry over into the next case.
TEST(CommTest, Failures)
{
    {
        SimRig rig;
        rig.AddFault("identify*-1=none");
        TestPage page(rig.settings);
        EXPECT_EQ(CommTest(rig.engine, page, false, true), kIdNoPrinterAnswer);
        EXPECT_FALSE(rig.port.GetIsOpen());
        EXPECT_EQ(page.PrinterInfo.MainID, 255);
    }
    {
        SimRig rig;
        rig.port.openResult = 1;
        TestPage page(rig.settings);
        EXPECT_EQ(CommTest(rig.engine, page, false, true), kIdPortNotOpened);
    }
    {
        // An unconfirmed probe still sends the exit: the entry may have been taken.
        SimRig rig;
        rig.AddFault("entry=lose");
        TestPage page(rig.settings);
        EXPECT_EQ(CommTest(rig.engine, page, false, true), kIdNoPrinterAnswer);
        EXPECT_EQ(rig.printer.LogOf(sim::Frame::WriteModeExit).size(), 1u);
        // The identification comes before the probe, so its answers stay in the page even though
        // the test as a whole fails.
        EXPECT_FALSE(page.PrinterInfo.MainVersion.empty());
        rig.host.Advance(5000);
        EXPECT_EQ(rig.printer.Mode(rig.host.NowMs()), sim::BootMode::Normal);
    }
}

// An entry answered with 0xFF counts as accepted, and the printer ID is then read in write mode as
// usual.
TEST(CommTest, ProbeAcceptsEndStatus)
{
    SimRig rig;
    rig.AddFault("entry=status,0xFF");
    TestPage page(rig.settings);
    EXPECT_EQ(CommTest(rig.engine, page, false, true), kIdCommTestOk);
    EXPECT_EQ(page.PrinterInfo.WriteModePrinterID, rig.printer.Identity().printerId);
}

// Quick mode stops after Identify 1, which leaves progress at 42 and the version fields empty.
TEST(CommTest, QuickModeAsksOnlyThePrinterId)
{
    SimRig rig;
    TestPage page(rig.settings);
    page.quick = true;
    EXPECT_EQ(CommTest(rig.engine, page, false, false), kIdCommTestOk);
    EXPECT_EQ(IdentifyParams(rig.printer), (std::vector<int>{1}));
    EXPECT_TRUE(rig.printer.LogOf(sim::Frame::WriteModeEntry).empty());
    EXPECT_TRUE(page.PrinterInfo.MainVersion.empty());
    EXPECT_EQ(page.progress, 42);
    // fullQuery overrides the quick box.
    EXPECT_EQ(CommTest(rig.engine, page, false, true), kIdCommTestOk);
    EXPECT_FALSE(page.PrinterInfo.MainVersion.empty());
}

// A failed change to path-through mode is reported in a box but does not fail the test. The
// version summary still follows as the second box, so the order of the two matters here.
TEST(CommTest, VersionSummaryAndPathThrough)
{
    sim::BootOptions o;
    o.identity.printerId = 0x6A;
    o.identity.pathThrough = false;
    SimRig rig(o);
    TestPage page(rig.settings);
    page.verCheck = true;
    page.qvPrinterItem = true;
    EXPECT_EQ(CommTest(rig.engine, page, false, true), kIdCommTestOk);
    ASSERT_EQ(rig.host.boxes.size(), 2u);
    EXPECT_EQ(rig.host.boxes[0].text, "Error: Can't change to PathThroughMode.");
    EXPECT_TRUE(rig.host.boxes[0].plain);
    EXPECT_EQ(rig.host.boxes[1].text, VersionSummary(page.PrinterInfo));
    EXPECT_EQ(VersionSummary(page.PrinterInfo).substr(0, 12), " Main Ver: [");
}

TEST(CommTest, InterfaceCodes)
{
    // The three arguments fill the code from the low end: 1 in the lowest byte, 0x0203 in the
    // middle 16 bits, 4 in the highest byte. A middle value of 0 makes the whole code 0.
    EXPECT_EQ(UsbInterfaceCode(1, 0x0203, 4), 0x04020301u);
    EXPECT_EQ(UsbInterfaceCode(1, 0, 4), 0u);
    // The second argument goes into the upper 16 bits and the first into the lower: 120 * 65536 +
    // 5 = 7864325.
    EXPECT_EQ(NetInterfaceCode(5, 120), (120u << 16) + 5);
    TQVIDFile info;
    info.InterfaceCode = 0x12345678;
    // Only the lower 16 bits are replaced: 0x5678 becomes 0x0010 while 0x1234 above it stays.
    SetInterfaceFlags(info, 0x10);
    EXPECT_EQ(info.InterfaceCode, 0x12340010u);
}

} // namespace
} // namespace qv
