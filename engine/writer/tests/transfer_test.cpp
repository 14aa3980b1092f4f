// Firmware data transfer against the simulated printer in the same process
// (virtual time): protocols, the status-to-id map, recoveries and the stop.
#include <gtest/gtest.h>

#include "engine/image/firm_file.h"
#include "engine/image/firmware_image.h"
#include "engine/writer/tests/firmware_files.h"
#include "engine/writer/tests/sim_rig.h"

namespace qv {
namespace {

using testing_support::FirmwareFolder;
using testing_support::SimRig;

// Couples one firmware file, its loaded image and one simulated printer, and drives
// SendFirmwareData directly rather than through WriteFirmware. The progress callback keeps the
// address of this object, so it must not be moved once built.
struct Transfer {
    sim::TestFirmware fw;
    FirmwareFolder folder;
    TFile image;
    std::unique_ptr<SimRig> rig;
    std::vector<int> progress;

    explicit Transfer(sim::BootOptions options = {}, std::uint32_t size = 0x4000, int recordBytes = 32)
    {
        fw.size = size;
        fw.recordBytes = recordBytes;
        // The header takes the printer's own ID so that the two match. It has to be read here,
        // because options is moved into the rig further down.
        fw.headerId = options.identity.printerId;
        const std::string path = folder.Write("fw.mot", fw);
        EXPECT_EQ(image.LoadFile(path), kLoadOk);
        rig = std::make_unique<SimRig>(std::move(options));
        rig->engine.OnProgress = [this](int position, int phase) {
            EXPECT_EQ(phase, 2);
            progress.push_back(position);
        };
    }
    void Fault(const std::string& text) { rig->AddFault(text); }
    int Run(std::function<void()> beforeSend = {})
    {
        // Write mode is entered before beforeSend runs, so faults added there hit the transfer and
        // not the entry. Faults added before Run are already in force during the entry.
        rig->IntoWriteMode();
        if (beforeSend)
            beforeSend();
        rig->engine.State = 2;
        return rig->engine.SendFirmwareData(image);
    }
    // Both sides are compared whole: a missing, a wrong and an additional byte in flash each fail,
    // so zeros sent in a recovery must not show up as extra content.
    bool FlashEqualsFile() const { return rig->printer.Flash().Bytes() == sim::TestFirmwareData(fw); }
    std::size_t Logged(sim::Frame f) const { return rig->printer.LogOf(f).size(); }
    std::size_t ZeroBytes() const
    {
        std::size_t n = 0;
        for (const auto& f : rig->printer.LogOf(sim::Frame::ZeroFill))
            n += f.size;
        return n;
    }
};

sim::BootOptions BlockOptions(int kb)
{
    sim::BootOptions o;
    o.maxBlockKB = kb;
    return o;
}

TEST(Transfer, BlockProtocolForSeveralSizes)
{
    for (int kb : {1, 4, 16, 64}) {
        SCOPED_TRACE(kb);
        // 0x23456 is 144470 bytes, a multiple of none of the four block sizes, so the last data
        // block is only partly filled. At 64 KB two full blocks take 131072 bytes and 13398
        // remain; with the closing block that makes four.
        Transfer t(BlockOptions(kb), 0x23456);
        EXPECT_EQ(t.Run(), kStepOk);
        EXPECT_TRUE(t.FlashEqualsFile());
        EXPECT_TRUE(t.rig->printer.TransferEnded());
        EXPECT_EQ(t.Logged(sim::Frame::Record), 0u);
        EXPECT_EQ(t.Logged(sim::Frame::BlockHeader), t.image.BlockCount);
        // The closing 'Z' block carries no data.
        EXPECT_EQ(t.Logged(sim::Frame::BlockData), t.image.BlockCount - 1);
        ASSERT_FALSE(t.progress.empty());
        // Equal neighbours are allowed, since the end of one block and the start of the next
        // report the same position.
        EXPECT_TRUE(std::is_sorted(t.progress.begin(), t.progress.end()));
        EXPECT_EQ(t.progress.front(), 0);
        EXPECT_EQ(t.progress.back(), 1000);
    }
}

TEST(Transfer, RecordProtocol)
{
    struct Case {
        const char* name;
        sim::HighSpeed highSpeed;
        bool lowSpeed;
    };
    // Three separate reasons lead to records: the user's switch although the printer offers
    // blocks, a printer that declines, and one that does not know the query.
    const Case cases[] = {
        {"low-speed mode", sim::HighSpeed::Offered, true},
        {"block protocol not offered", sim::HighSpeed::NotOffered, false},
        {"query unknown", sim::HighSpeed::Unknown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::BootOptions o;
        o.highSpeed = c.highSpeed;
        Transfer t(o, 0x3000);
        t.rig->switches.lowSpeed = c.lowSpeed;
        EXPECT_EQ(t.Run(), kStepOk);
        EXPECT_TRUE(t.FlashEqualsFile());
        EXPECT_EQ(t.Logged(sim::Frame::BlockHeader), 0u);
        EXPECT_EQ(t.Logged(sim::Frame::Record), t.image.RecordCount - t.image.DataStart);
        EXPECT_EQ(t.progress.back(), 1000);
        // LowSpeedMode follows the switch alone: it stays 0 when the printer is the reason for
        // using records.
        EXPECT_EQ(t.rig->engine.LowSpeedMode, c.lowSpeed ? 1 : 0);
    }
}

struct StatusCase {
    const char* fault;
    int id;
};

// The test framework finds PrintTo through the namespace of StatusCase, so it has to stay beside
// the type.
void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.fault << " -> " << c.id;
}

class BlockStatusMap : public ::testing::TestWithParam<StatusCase> {};

TEST_P(BlockStatusMap, GivesItsId)
{
    const StatusCase& c = GetParam();
    // 0x3000 bytes at 4 KB give three data blocks. Fault counts start at 0, so header#1 and data#1
    // strike the second block, after one has already gone through.
    Transfer t(BlockOptions(4), 0x3000);
    t.Fault(c.fault);
    EXPECT_EQ(t.Run(), c.id);
}

// Status 0x01 is not listed because a header answered with it is first sent again, as the recovery
// cases show. A byte without an id of its own, such as 0x40, and an answer replaced by other bytes
// both end as 22.
INSTANTIATE_TEST_SUITE_P(
    Header, BlockStatusMap,
    ::testing::Values(StatusCase{"header#1=status,0x02", 404}, StatusCase{"header#1=status,0x04", 27},
                      StatusCase{"header#1=status,0x08", 28}, StatusCase{"header#1=status,0x21", 407},
                      StatusCase{"header#1=status,0x22", 408}, StatusCase{"header#1=status,0x24", 409},
                      StatusCase{"header#1=status,0x28", 417}, StatusCase{"header#1=status,0x7F", 410},
                      StatusCase{"header#1=status,0x81", 411}, StatusCase{"header#1=status,0x84", 413},
                      StatusCase{"header#1=status,0xFF", 414}, StatusCase{"header#1=status,0x40", 22},
                      StatusCase{"header#1=replace,585A41", 22}));

// The same byte can lead elsewhere after data than after a header: 0xFF gives 22 here but 414
// there, and 0x01 ends the transfer at once with 403 instead of starting a recovery.
INSTANTIATE_TEST_SUITE_P(Data, BlockStatusMap,
                         ::testing::Values(StatusCase{"data#1=status,0x01", 403}, StatusCase{"data#1=status,0x02", 404},
                                           StatusCase{"data#1=status,0x04", 27}, StatusCase{"data#1=status,0x08", 28},
                                           StatusCase{"data#1=status,0x22", 408}, StatusCase{"data#1=status,0x24", 409},
                                           StatusCase{"data#1=status,0x28", 417}, StatusCase{"data#1=status,0x7F", 410},
                                           StatusCase{"data#1=status,0x81", 411}, StatusCase{"data#1=status,0x82", 412},
                                           StatusCase{"data#1=status,0xFF", 22}, StatusCase{"data#1=status,0x40", 22}));

class RecordStatusMap : public ::testing::TestWithParam<StatusCase> {};

TEST_P(RecordStatusMap, GivesItsId)
{
    const StatusCase& c = GetParam();
    sim::BootOptions o;
    o.highSpeed = sim::HighSpeed::NotOffered;
    Transfer t(o, 0x1000);
    t.Fault(c.fault);
    EXPECT_EQ(t.Run(), c.id);
}

INSTANTIATE_TEST_SUITE_P(
    Record, RecordStatusMap,
    ::testing::Values(StatusCase{"record#2=status,0x02", 404}, StatusCase{"record#2=status,0x04", 27},
                      StatusCase{"record#2=status,0x08", 28}, StatusCase{"record#2=status,0x21", 407},
                      StatusCase{"record#2=status,0x22", 408}, StatusCase{"record#2=status,0x24", 409},
                      StatusCase{"record#2=status,0x28", 417}, StatusCase{"record#2=status,0x7F", 410},
                      StatusCase{"record#2=status,0x82", 412}, StatusCase{"record#2=status,0x84", 413},
                      StatusCase{"record#2=status,0xFF", 414}, StatusCase{"record#2=status,0x40", 22},
                      StatusCase{"record#2=replace,585A41", 22},
                      // The terminator answered like a data record.
                      StatusCase{"record:56=status,0x81", 414}));

TEST(Transfer, RecoveriesEndWithFlashEqualToTheFile)
{
    struct Case {
        const char* fault;
        bool records;
    };
    const Case cases[] = {
        {"header#2=lose", false},     {"header#2=status,0x01", false}, {"data#2=lose", false}, {"data#2=crc", false},
        {"data#2=reset,1000", false}, {"record#3=lose", true},         {"record#3=crc", true}, {"record#3=none", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim::BootOptions o = BlockOptions(4);
        if (c.records)
            o.highSpeed = sim::HighSpeed::NotOffered;
        Transfer t(o, 0x5000);
        t.Fault(c.fault);
        EXPECT_EQ(t.Run(), kStepOk);
        EXPECT_TRUE(t.FlashEqualsFile());
        // Zero fill above 0 shows that the recovery really ran. Without this check a fault that
        // never struck would pass as a success.
        EXPECT_GT(t.ZeroBytes(), 0u);
    }
}

TEST(Transfer, SecondFailureGivesItsId)
{
    struct Case {
        const char* fault;
        bool records;
        // The id belongs to the second failure, not the first: crc followed by lose gives 21,
        // while crc twice gives 407.
        int id;
    };
    // The same header, data or record fails again after its recovery (the
    // resend is the next frame of its kind).
    const Case cases[] = {
        {"header#2=status,0x01;header#3=status,0x01", false, 403},
        {"header#2=lose;header#3=lose", false, 21},
        {"data#2=crc;data#3=crc", false, 407},
        {"data#2=lose;data#3=lose", false, 21},
        {"data#2=crc;data#3=lose", false, 21},
        {"record#3=status,0x01;record#4=status,0x01", true, 403},
        {"record#3=lose;record#4=lose", true, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim::BootOptions o = BlockOptions(4);
        if (c.records)
            o.highSpeed = sim::HighSpeed::NotOffered;
        Transfer t(o, 0x5000);
        std::string faults = c.fault;
        // Cuts the list at each semicolon and adds the parts singly. In
        // "header#2=lose;header#3=lose" the semicolon is at 13, so 13 characters are added and 14
        // erased; the last part has no semicolon and is added after the loop.
        for (std::size_t at; (at = faults.find(';')) != std::string::npos; faults.erase(0, at + 1))
            t.Fault(faults.substr(0, at));
        t.Fault(faults);
        EXPECT_EQ(t.Run(), c.id);
    }
}

TEST(Transfer, RecoveryWithoutPrinterAnswerGivesUpAfterTheBudget)
{
    Transfer t(BlockOptions(4), 0x5000);
    // The faults wait until write mode is reached, so that the entry can still identify the
    // printer. The lost header then starts a recovery that sends zeros in pieces of 2048 bytes
    // while identification stays unanswered, and it gives up after 33 pieces, 67584 bytes.
    EXPECT_EQ(t.Run([&] {
        t.Fault("header#1=lose");
        t.Fault("identify:1*-1=none");
    }),
              kIdNoValidStatus);
    // The longest block a printer takes, and one piece more.
    EXPECT_EQ(t.ZeroBytes(), 65536u + 2048u);
}

TEST(Transfer, ClosingBlockWithoutDataRecovers)
{
    // The 'Z' header answered as if data should follow: there is none to
    // send, the data status never comes, and the recovery sends the header again.
    Transfer t(BlockOptions(4), 0x3000);
    // 90 is the character 'Z', so the fault picks the closing header by its parameter instead of
    // by its count.
    t.Fault("header:90=status,0x82");
    EXPECT_EQ(t.Run(), kStepOk);
    EXPECT_TRUE(t.FlashEqualsFile());
    EXPECT_EQ(t.ZeroBytes(), 0u);
    EXPECT_EQ(t.rig->printer.LogOf(sim::Frame::BlockHeader).back().param, 'Z');
}

TEST(Transfer, UnusableParameterAnswers)
{
    {
        Transfer t;
        t.Fault("query:40=replace,3131310100");
        EXPECT_EQ(t.Run(), kIdHighSpeedAnswer);
    }
    {
        // A block size of 3 KB ends the transfer with an id; it is neither rounded to a usable
        // size nor answered by falling back to records.
        Transfer t(BlockOptions(3));
        EXPECT_EQ(t.Run(), kIdMaxBlockAnswer);
    }
}

TEST(Transfer, StopEndsAtOnceWithoutZeroFill)
{
    for (const char* phase : {"header#3=none", "data#3=none", "record#5=none"}) {
        SCOPED_TRACE(phase);
        sim::BootOptions o = BlockOptions(1);
        if (std::string(phase).rfind("record", 0) == 0)
            o.highSpeed = sim::HighSpeed::NotOffered;
        Transfer t(o, 0x8000);
        t.Fault(phase);
        // The user stops while the printer is silent.
        const std::int64_t start = t.rig->host.NowMs();
        t.rig->host.onPump = [&] {
            if (t.rig->host.NowMs() - start > 2000)
                t.rig->engine.SetStopRequest(true);
        };
        EXPECT_EQ(t.Run(), kIdUserStop);
        EXPECT_EQ(t.ZeroBytes(), 0u);
        // The clock is virtual. The bound lies well below the 31 s of a full status wait, so the
        // stop must have cut the wait short.
        EXPECT_LT(t.rig->host.NowMs() - start, 10000);
    }
}

// A printer that answers every block at once never lets a status wait look
// at the stop: the stop, raised by a pump as the window or a signal raises it,
// still ends the transfer with at most the block under way sent after it.
TEST(Transfer, StopOnALinkThatAnswersAtOnceEndsWithinOneBlock)
{
    const struct {
        const char* name;
        sim::HighSpeed highSpeed;
        sim::Frame counted;
    } cases[] = {
        {"blocks", sim::HighSpeed::Offered, sim::Frame::BlockData},
        {"records", sim::HighSpeed::NotOffered, sim::Frame::Record},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::BootOptions o = BlockOptions(1);
        o.highSpeed = c.highSpeed;
        Transfer t(o, 0x8000);
        std::size_t atStop = 0;
        t.rig->host.onPump = [&] {
            // The first condition makes this fire once, so later pumps cannot raise atStop and
            // loosen the limit checked below. If it never fires, atStop stays 0 and the assertion
            // after the run fails.
            if (!t.rig->engine.StopRequest && t.Logged(c.counted) >= 5) {
                atStop = t.Logged(c.counted);
                t.rig->engine.SetStopRequest(true);
            }
        };
        EXPECT_EQ(t.Run(), kIdUserStop);
        ASSERT_GE(atStop, 5u);
        EXPECT_LE(t.Logged(c.counted), atStop + 1);
        EXPECT_FALSE(t.rig->printer.TransferEnded());
        EXPECT_EQ(t.ZeroBytes(), 0u);
    }
}

} // namespace
} // namespace qv
