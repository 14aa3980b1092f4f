// Writes of whole files end to end over a pseudo-terminal: identification,
// write mode, information check, speed negotiation, transfer, exit, restart
// and re-identification, through the engine's own serial component.
#include <gtest/gtest.h>

#include "engine/writer/tests/firmware_files.h"
#include "engine/writer/tests/pty_rig.h"
#include "engine/writer/tests/test_page.h"
#include "sim/bootloader/test_firmware.h"

namespace qv {
namespace {

using testing_support::FirmwareFolder;
using testing_support::PtyRig;
using testing_support::TestPage;

constexpr int kWarp = 8;

// Takes whole files through WriteFirmware, with a test page bound to the engine and each status
// flag the engine reports collected in order. One object can write several files in a row to the
// same printer, whose flash and log carry over from one to the next.
struct PtyWrite {
    FirmwareFolder folder;
    std::unique_ptr<PtyRig> rig;
    std::unique_ptr<TestPage> page;
    std::vector<int> statuses;

    explicit PtyWrite(sim::BootOptions options = {}, int warp = kWarp)
    {
        // Replaces whatever line the caller's options hold: the printer starts at 9600, which
        // leaves negotiation a faster speed to reach.
        options.line = sim::LineParams{9600, 0};
        rig = std::make_unique<PtyRig>(std::move(options), warp);
        rig->settings.Negotiation = 1;
        rig->switches.noFlowControl = true;
        page = std::make_unique<TestPage>(rig->settings);
        page->Bind(rig->engine);
        rig->engine.OnStatus = [this](int flag) { statuses.push_back(flag); };
    }
    int WriteFile(const sim::TestFirmware& fw, const std::string& name, bool last)
    {
        // Settings go to the engine again before each file, so a change a test makes to
        // rig->settings after construction, such as turning negotiation off, takes effect.
        rig->engine.SetCommSettings(rig->settings);
        return rig->engine.WriteFirmware(folder.Write(name, fw), last);
    }
    // Checks only the addresses of this file, so it still holds when other files share the flash.
    // IsProgrammed is asked separately, because an address that was never written could happen to
    // read as the expected byte.
    bool FlashHolds(const sim::TestFirmware& fw)
    {
        const auto expected = sim::TestFirmwareData(fw);
        return rig->printer->With([&](sim::BootPrinter& p) {
            for (const auto& [address, byte] : expected)
                if (!p.Flash().IsProgrammed(address) || p.Flash().At(address) != byte)
                    return false;
            return true;
        });
    }
};

sim::TestFirmware Firmware(char kind, const std::string& version, std::uint32_t size)
{
    sim::TestFirmware fw;
    fw.kind = kind;
    fw.version = version;
    fw.size = size;
    fw.checks = {{20, 2, 4}};
    return fw;
}

TEST(PtyWrite, OneMainFileEndToEnd)
{
    sim::BootOptions o;
    o.identity.items[20] = 8;
    PtyWrite w(o);
    w.rig->switches.versionCheckPossible = true;
    const auto fw = Firmware('M', "2.34", 0x20000);
    // WriteFirmware's result is not trusted by itself; the flash contents, the status flags, the
    // printer's log and the page are each checked after it.
    EXPECT_EQ(w.WriteFile(fw, "main.mot", true), kIdSuccess);
    EXPECT_TRUE(w.FlashHolds(fw));
    EXPECT_EQ(w.statuses, (std::vector<int>{1}));
    // Negotiated to the fastest speed, blocks sent, the printer restarted.
    w.rig->printer->With([](sim::BootPrinter& p) {
        EXPECT_EQ(p.LogOf(sim::Frame::SpeedChange).size(), 1u);
        EXPECT_FALSE(p.LogOf(sim::Frame::BlockHeader).empty());
        EXPECT_GE(p.Restarts(), 1);
    });
    // The re-identification reads the version the file carries.
    EXPECT_EQ(w.page->calls, (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_EQ(w.page->PrinterInfo.MainVersion, "2.34");
}

TEST(PtyWrite, RunOfThreeFilesWithRestarts)
{
    PtyWrite w;
    w.rig->switches.versionCheckPossible = true;
    const auto rewrite = Firmware('R', "R1.01", 0x2000);
    const auto boot = Firmware('B', "B2.00", 0x3000);
    const auto main = Firmware('M', "3.10", 0x8000);
    // The printer is already running by now, so its identity is changed in place through With
    // instead of through the options.
    w.rig->printer->With([](sim::BootPrinter& p) { p.MutableIdentity().items[20] = 8; });
    EXPECT_EQ(w.WriteFile(rewrite, "rewrite.mot", false), kIdSuccess);
    EXPECT_EQ(w.WriteFile(boot, "boot.mot", false), kIdSuccess);
    EXPECT_EQ(w.WriteFile(main, "main.mot", true), kIdSuccess);
    // All three files are checked after the last write, which shows that a later file leaves the
    // earlier ones intact.
    EXPECT_TRUE(w.FlashHolds(rewrite));
    EXPECT_TRUE(w.FlashHolds(boot));
    EXPECT_TRUE(w.FlashHolds(main));
    EXPECT_EQ(w.statuses, (std::vector<int>{1, 1, 1}));
    w.rig->printer->With([](sim::BootPrinter& p) {
        EXPECT_EQ(p.LogOf(sim::Frame::WriteModeEntry).size(), 4u); // three writes and the final probe
        EXPECT_GE(p.Restarts(), 3);
    });
    EXPECT_EQ(w.page->PrinterInfo.MainVersion, "3.10");
    EXPECT_EQ(w.page->PrinterInfo.BootVersion, "B2.00");
}

TEST(PtyWrite, PrinterFoundInWriteModeIsFinished)
{
    sim::BootOptions o;
    // The printer is in write mode before the engine first speaks to it. The write has to succeed
    // without a write mode entry frame, which the empty log at the end confirms.
    o.startInWriteMode = true;
    o.identity.items[20] = 8;
    PtyWrite w(o);
    const auto fw = Firmware('M', "1.50", 0x6000);
    EXPECT_EQ(w.WriteFile(fw, "main.mot", true), kIdSuccess);
    EXPECT_TRUE(w.FlashHolds(fw));
    w.rig->printer->With([](sim::BootPrinter& p) { EXPECT_TRUE(p.LogOf(sim::Frame::WriteModeEntry).empty()); });
}

// At the configured speed the printer comes back in write mode and the
// recovery finishes the file; after a negotiated speed it comes back at its
// power-on speed, no longer understands us, and the write fails.
struct ResetCase {
    bool negotiate;
    // How many bytes of the second data block arrive before the printer resets.
    int afterBytes;
    int expected;
};

void PrintTo(const ResetCase& c, std::ostream* os)
{
    *os << (c.negotiate ? "negotiated, " : "configured speed, ") << "reset after " << c.afterBytes << " bytes";
}

class PtyResetMidBlock : public ::testing::TestWithParam<ResetCase> {};

TEST_P(PtyResetMidBlock, NeverEndsInFalseSuccess)
{
    const ResetCase& c = GetParam();
    sim::BootOptions o;
    o.identity.items[20] = 8;
    // Blocks of 4096 bytes put both reset points, 100 and 3000 bytes, inside a block.
    o.maxBlockKB = 4;
    PtyWrite w(o, 16);
    // Overrides the negotiation that the PtyWrite constructor turned on; WriteFile passes it on to
    // the engine.
    w.rig->settings.Negotiation = c.negotiate ? 1 : 0;
    w.rig->AddFault("data#2=reset," + std::to_string(c.afterBytes));
    const auto fw = Firmware('M', "2.00", 0x6000);
    const int rc = w.WriteFile(fw, "main.mot", true);
    EXPECT_EQ(rc, c.expected);
    // Checked against the actual result and not the expected one, so a success with incomplete
    // flash is reported whichever case is running. Success must show a single flag of 1, failure a
    // single flag of 0.
    if (rc == kIdSuccess) {
        EXPECT_TRUE(w.FlashHolds(fw));
        EXPECT_EQ(w.statuses, (std::vector<int>{1}));
    } else {
        EXPECT_EQ(w.statuses, (std::vector<int>{0}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PtyResetMidBlock,
                         ::testing::Values(ResetCase{false, 100, kIdSuccess}, ResetCase{false, 3000, kIdSuccess},
                                           ResetCase{true, 3000, kIdNoValidStatus}));

} // namespace
} // namespace qv
