// Transfers over a pseudo-terminal to the simulated printer, through the
// engine's own serial component: flash equal to the file, the status map,
// recoveries, a second failure and the stop.
#include <gtest/gtest.h>

#include "engine/image/firmware_image.h"
#include "engine/writer/tests/firmware_files.h"
#include "engine/writer/tests/pty_rig.h"
#include "sim/bootloader/test_firmware.h"

namespace qv {
namespace {

using testing_support::FirmwareFolder;
using testing_support::PtyRig;

// Loads a generated firmware file and sends it with SendFirmwareData alone, after the rig has
// opened the port, synchronised and entered write mode. The file steps that WriteFirmware adds
// around a transfer are left to the whole-file tests.
struct PtyTransfer {
    sim::TestFirmware fw;
    FirmwareFolder folder;
    TFile image;
    std::unique_ptr<PtyRig> rig;

    PtyTransfer(sim::BootOptions options, std::uint32_t size, int warp = 1)
    {
        fw.size = size;
        // Taken before options is moved into the rig below; it makes the file's header ID match
        // the printer.
        fw.headerId = options.identity.printerId;
        EXPECT_EQ(image.LoadFile(folder.Write("fw.mot", fw)), kLoadOk);
        rig = std::make_unique<PtyRig>(std::move(options), warp);
    }
    int Run()
    {
        rig->IntoWriteMode();
        rig->engine.State = 2;
        return rig->engine.SendFirmwareData(image);
    }
    // Compares the complete flash contents, so a byte programmed outside the file fails the test
    // just as a missing or wrong one does.
    bool FlashEqualsFile()
    {
        const auto expected = sim::TestFirmwareData(fw);
        return rig->printer->With([&](sim::BootPrinter& p) { return p.Flash().Bytes() == expected; });
    }
};

sim::BootOptions Options(int kb, sim::HighSpeed hs = sim::HighSpeed::Offered, int bps = 115200)
{
    sim::BootOptions o;
    o.maxBlockKB = kb;
    o.highSpeed = hs;
    o.line = sim::LineParams{bps, 0};
    return o;
}

TEST(PtyTransfer, BlockProtocolForSeveralSizes)
{
    for (int kb : {2, 16, 64}) {
        SCOPED_TRACE(kb);
        // 0x2A123 is 172323 bytes, which none of the three block sizes divides evenly: at 64 KB it
        // makes two full blocks and 41251 bytes over.
        PtyTransfer t(Options(kb), 0x2A123);
        EXPECT_EQ(t.Run(), kStepOk);
        EXPECT_TRUE(t.FlashEqualsFile());
        // One header per block of the image; a block sent twice would raise the count even though
        // the flash still matched.
        EXPECT_EQ(t.rig->Logged(sim::Frame::BlockHeader), t.image.BlockCount);
    }
}

TEST(PtyTransfer, RecordProtocol)
{
    {
        PtyTransfer t(Options(64), 0x6000);
        // The printer offers high speed here, so the absence of block headers shows that the
        // switch alone selects records.
        t.rig->switches.lowSpeed = true;
        EXPECT_EQ(t.Run(), kStepOk);
        EXPECT_TRUE(t.FlashEqualsFile());
        EXPECT_EQ(t.rig->Logged(sim::Frame::BlockHeader), 0u);
    }
    {
        // Here the switch is left alone and the printer does not offer high speed, which must lead
        // to records as well.
        PtyTransfer t(Options(64, sim::HighSpeed::NotOffered, 19200), 0x3000);
        EXPECT_EQ(t.Run(), kStepOk);
        EXPECT_TRUE(t.FlashEqualsFile());
        // Records ahead of DataStart are not sent as Record frames, so they are taken off the
        // expected count.
        EXPECT_EQ(t.rig->Logged(sim::Frame::Record), t.image.RecordCount - t.image.DataStart);
    }
}

// The records flag selects the protocol and has to agree with the fault text: a record fault needs
// true, while header and data faults need false, or the faulted frame would not occur.
struct StatusCase {
    const char* fault;
    bool records;
    int id;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.fault << " -> " << c.id;
}

class PtyStatusMap : public ::testing::TestWithParam<StatusCase> {};

TEST_P(PtyStatusMap, GivesItsId)
{
    // For example, "data#1=status,0x22" makes the first data block end in status 0x22, and the
    // transfer must return 408.
    const StatusCase& c = GetParam();
    PtyTransfer t(Options(4, c.records ? sim::HighSpeed::NotOffered : sim::HighSpeed::Offered), 0x3000, 4);
    t.rig->AddFault(c.fault);
    EXPECT_EQ(t.Run(), c.id);
}

// One case per status byte of the map (the in-process tables cover every step).
INSTANTIATE_TEST_SUITE_P(
    EveryStatus, PtyStatusMap,
    ::testing::Values(StatusCase{"data#1=status,0x01", false, 403}, StatusCase{"header#1=status,0x02", false, 404},
                      StatusCase{"record#1=status,0x04", true, 27}, StatusCase{"data#1=status,0x08", false, 28},
                      StatusCase{"header#1=status,0x21", false, 407}, StatusCase{"data#1=status,0x22", false, 408},
                      StatusCase{"header#1=status,0x24", false, 409}, StatusCase{"record#1=status,0x28", true, 417},
                      StatusCase{"data#1=status,0x7F", false, 410}, StatusCase{"header#1=status,0x81", false, 411},
                      StatusCase{"data#1=status,0x82", false, 412}, StatusCase{"record#1=status,0x84", true, 413},
                      StatusCase{"header#1=status,0xFF", false, 414}, StatusCase{"record#1=status,0x55", true, 22}));

class PtyRecovery : public ::testing::TestWithParam<const char*> {};

TEST_P(PtyRecovery, EndsWithFlashEqualToTheFile)
{
    // Lost statuses cost a whole status wait: the host's clock runs fast.
    PtyTransfer t(Options(4), 0x5000, 16);
    t.rig->AddFault(GetParam());
    EXPECT_EQ(t.Run(), kStepOk);
    EXPECT_TRUE(t.FlashEqualsFile());
    // Zero bytes in the log prove that the recovery really ran; without this check a fault that
    // never took effect would pass unnoticed.
    EXPECT_GT(t.rig->ZeroBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(LostHeaderStatusLostDataStatusCrcError, PtyRecovery,
                         ::testing::Values("header#2=lose", "data#2=lose", "data#2=crc"));

TEST(PtyTransfer, LostHeaderStatusOfTheLargestBlockRecovers)
{
    // The printer waits for the whole block however quiet the line is, so
    // the flood and the questions become the block's data; its status for
    // that block arrives among the answers.
    sim::BootOptions o = Options(64);
    // Zero switches off the printer's frame time-out, which would otherwise end the unfinished
    // block early.
    o.frameTimeoutMs = 0;
    PtyTransfer t(o, 0x30000, 16);
    t.rig->AddFault("header#1=lose");
    EXPECT_EQ(t.Run(), kStepOk);
    EXPECT_TRUE(t.FlashEqualsFile());
    EXPECT_GT(t.rig->ZeroBytes(), 0u);
}

TEST(PtyTransfer, SecondFailureGivesItsId)
{
    PtyTransfer t(Options(4), 0x5000);
    // The third data frame is the first one after the recovery from the second, so both faults hit
    // in a row. The expected 407 is the ID the status table gives for 0x21.
    t.rig->AddFault("data#2=crc");
    t.rig->AddFault("data#3=crc");
    EXPECT_EQ(t.Run(), 407);
}

TEST(PtyTransfer, StopGives70WithoutZeroFlood)
{
    PtyTransfer t(Options(1), 0x8000, 16);
    t.rig->AddFault("header#5=none");
    int progress = 0;
    t.rig->engine.OnProgress = [&](int, int) { ++progress; };
    // The stop is raised from the host's pump, so it reaches the engine while it is busy with the
    // transfer, once progress has been reported ten times.
    t.rig->host.onPump = [&] {
        if (progress >= 10)
            t.rig->engine.SetStopRequest(true);
    };
    EXPECT_EQ(t.Run(), kIdUserStop);
    // A stop must not be treated as a lost status, whose recovery sends zero bytes.
    EXPECT_EQ(t.rig->ZeroBytes(), 0u);
}

} // namespace
} // namespace qv
