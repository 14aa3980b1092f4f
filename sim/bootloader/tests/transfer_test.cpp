/*
 * Sends whole firmware images to a BootPrinter in write mode, as blocks or as records, and
 * compares the resulting flash with the source data. A block takes two steps, header and then
 * data, with a status after each; a closing header or terminator ends the transfer with 0xFF.
 * Other tests break a transfer with bad frames, lost replies or a reset and check that resending
 * completes it. Speed change, memory read-back and the firmware file format are covered at the
 * end.
 */
#include <gtest/gtest.h>

#include "sim/bootloader/boot_printer.h"
#include "sim/bootloader/test_firmware.h"
#include "sim/bootloader/tests/sim_test_util.h"
#include "sim/bootloader/version_block.h"

using namespace qv::testing_support;
using sim::BootMode;
using sim::BootPrinter;
using sim::FaultAction;
using sim::Frame;

namespace {

class Transfer : public ::testing::Test {
protected:
    // The printer starts in normal mode, so each test begins with the entry and runs in write mode
    // from there.
    void SetUp() override
    {
        fw_.size = 0x5000;
        fw_.version = "2.34";
        fw_.programId = 0x44;
        data_ = sim::TestFirmwareData(fw_);
        EXPECT_EQ(Exchange(p_, kEntry, now_), Status(0x81));
    }
    // Sends one block (header, then data when the header is taken); answers both replies.
    std::string SendBlock(const Span& b, bool last = false)
    {
        std::string r = Exchange(p_, Header(b.address, b.bytes, last), now_);
        // Data follows only after status 0x82. A good block therefore answers 0x82 and 0x84, and a
        // refused or unanswered header gives just what came back for it.
        if (r == Status(0x82))
            r += Exchange(p_, b.bytes, now_);
        return r;
    }

    sim::TestFirmware fw_;
    std::map<std::uint32_t, std::uint8_t> data_;
    BootPrinter p_;
    std::int64_t now_ = 1000;
};

TEST_F(Transfer, BlocksEndInFlashEqualToTheFirmwareAndTheNewVersionAfterRestart)
{
    for (std::uint32_t size : {0x400u, 0x1000u, 0x10000u}) {
        // Without clearing, the later rounds would find the right bytes already in flash and prove
        // nothing.
        p_.Flash().Clear();
        for (const Span& b : Blocks(data_, size))
            ASSERT_EQ(SendBlock(b), Status(0x82) + Status(0x84));
        EXPECT_EQ(Exchange(p_, Header(0x10000, "", true), now_), Status(0xFF));
        EXPECT_TRUE(p_.TransferEnded());
        EXPECT_EQ(p_.Flash().Bytes(), data_) << size;
    }
    // The 2000 ms outlast the restart. The version and ID read afterwards must be those from the
    // flash just written.
    Exchange(p_, kExit, now_, 2000);
    EXPECT_EQ(Exchange(p_, Identify('A'), now_), std::string("_2.34\0", 6));
    EXPECT_EQ(Exchange(p_, Identify(3), now_), B({0x44}));
}

TEST_F(Transfer, RecordsEndInFlashEqualToTheFirmware)
{
    for (const Span& r : Runs(data_))
        for (std::size_t off = 0; off < r.bytes.size(); off += 250)
            ASSERT_EQ(Exchange(p_, Record(r.address + std::uint32_t(off), r.bytes.substr(off, 250)), now_),
                      Status(0x81));
    EXPECT_EQ(Exchange(p_, Record(0x10000, "", true), now_), Status(0xFF));
    EXPECT_EQ(p_.Flash().Bytes(), data_);
    EXPECT_FALSE(p_.Interrupted());
}

TEST_F(Transfer, StatusBytesOfRefusedFrames)
{
    std::string bad = Header(0x10000, "abcd", false);
    // Byte 15 is the header's checksum; flipping one bit there leaves the rest of the header
    // valid.
    bad[15] = char(bad[15] ^ 1);
    std::string badRecord = Record(0x10000, "abcd");
    badRecord.back() = char(badRecord.back() ^ 1);
    const struct {
        const char* name;
        std::string frame;
        std::string reply;
    } cases[] = {
        {"header checksum", bad, Status(0x01)},
        {"block too large", Header(0x10000, std::string(0x10001, 'x'), false), Status(0x22)},
        {"block outside flash", Header(0x900000, "abcd", false), Status(0x24)},
        {"record checksum", badRecord, Status(0x01)},
        {"record outside flash", Record(0xFFFFF0, "abcd"), Status(0x24)},
        {"block data against its header's CRC", Header(0x10000, "abcd", false) + "abce", Status(0x82) + Status(0x21)},
    };
    // The cases share one printer, so each refusal must also leave it ready for the next frame.
    for (const auto& c : cases)
        EXPECT_EQ(Exchange(p_, c.frame, now_), c.reply) << c.name;
    EXPECT_EQ(p_.Flash().WrittenCount(), 0u);
    EXPECT_EQ(Exchange(p_, Identify(1), now_), B({'1', 0x20, 0})) << "back in command state";
}

TEST_F(Transfer, OverwritingWithOtherDataInOneSessionIsRefused)
{
    EXPECT_EQ(Exchange(p_, Record(0x20000, "\x0F\x0F"), now_), Status(0x81));
    EXPECT_EQ(Exchange(p_, Record(0x20000, "\x0F\x0F"), now_), Status(0x81)) << "same data again";
    // Repeating the same bytes is accepted, which is what makes resending after a lost status
    // possible; different bytes are refused and the old ones stay.
    EXPECT_EQ(Exchange(p_, Record(0x20000, "\xF0\x0F"), now_), Status(0x28));
    EXPECT_EQ(p_.Flash().Read(0x20000, 2), (std::vector<std::uint8_t>{0x0F, 0x0F}));
}

TEST_F(Transfer, CrcErrorAndLostStatusRecoverByResending)
{
    auto blocks = Blocks(data_, 0x1000);
    // Data frames count from 0 and resends count too: block 0 is number 0, block 1 is number 1 and
    // fails, its resend is number 2, and block 2 is number 3 and loses its status.
    p_.AddFault({Frame::BlockData, 1, -1, 1, FaultAction::CrcError, 0, ""});
    p_.AddFault({Frame::BlockData, 3, -1, 1, FaultAction::LoseStatus, 0, ""});
    EXPECT_EQ(SendBlock(blocks[0]), Status(0x82) + Status(0x84));
    EXPECT_EQ(SendBlock(blocks[1]), Status(0x82) + Status(0x21));
    EXPECT_FALSE(p_.Flash().IsProgrammed(blocks[1].address));
    EXPECT_EQ(SendBlock(blocks[1]), Status(0x82) + Status(0x84));
    EXPECT_EQ(SendBlock(blocks[2]), Status(0x82)) << "acted, status lost";
    // Zero fill and an Identify show that the printer is back to taking commands before the block
    // is sent again.
    EXPECT_EQ(Exchange(p_, std::string(2048, '\0') + Identify(1), now_), B({'1', 0x20, 0}));
    EXPECT_EQ(SendBlock(blocks[2]), Status(0x82) + Status(0x84));
    // These replies are not looked at; the flash comparison below would show a block that went
    // missing.
    for (std::size_t i = 3; i < blocks.size(); ++i)
        SendBlock(blocks[i]);
    EXPECT_EQ(p_.Flash().Bytes(), data_);
}

TEST_F(Transfer, AnUnfinishedBlockIsDroppedAfterSilence)
{
    auto blocks = Blocks(data_, 0x1000);
    p_.AddFault({Frame::BlockHeader, 0, -1, 1, FaultAction::LoseStatus, 0, ""});
    // The printer has accepted the header, but the host does not learn of it and so sends no data.
    EXPECT_EQ(Exchange(p_, Header(blocks[0].address, blocks[0].bytes, false), now_), "");
    now_ += 31000; // the program's status wait runs out
    // If the printer still waited for data, it would take the zeros and the Identify as part of
    // the block and not answer.
    EXPECT_EQ(Exchange(p_, std::string(2048, '\0') + Identify(1), now_), B({'1', 0x20, 0}));
    EXPECT_EQ(SendBlock(blocks[0]), Status(0x82) + Status(0x84));
    EXPECT_FALSE(p_.LogOf(Frame::Garbage).empty()) << "the dropped data is logged";
}

TEST_F(Transfer, ALateHeaderStatusKeepsThePrinterWaitingForTheData)
{
    auto blocks = Blocks(data_, 0x1000);
    p_.AddFault({Frame::BlockHeader, 0, -1, 1, FaultAction::Late, 5000, ""});
    EXPECT_EQ(Exchange(p_, Header(blocks[0].address, blocks[0].bytes, false), now_, 5000), Status(0x82));
    // The data comes 6500 ms after the header but 1500 ms after its status, so the wait for data
    // must not be measured from the header.
    now_ += 1500;
    EXPECT_EQ(Exchange(p_, blocks[0].bytes, now_), Status(0x84));
}

TEST_F(Transfer, ResetInsideABlockComesBackInWriteMode)
{
    auto blocks = Blocks(data_, 0x1000);
    p_.AddFault({Frame::BlockData, 1, -1, 1, FaultAction::Reset, 100, ""});
    EXPECT_EQ(SendBlock(blocks[0]), Status(0x82) + Status(0x84));
    EXPECT_EQ(SendBlock(blocks[1]), Status(0x82));
    EXPECT_EQ(p_.Mode(now_), BootMode::Restarting);
    // Unlike a reset outside a transfer, which leads to normal mode, this one returns to write
    // mode because the flash is only partly written.
    now_ += 1000;
    EXPECT_EQ(Exchange(p_, Identify(1), now_), B({'1', 0x20, 0})) << "an interrupted write keeps the boot loader";
    // Starts again at block 1, the one cut off by the reset, while block 0 stays as written.
    for (std::size_t i = 1; i < blocks.size(); ++i)
        ASSERT_EQ(SendBlock(blocks[i]), Status(0x82) + Status(0x84));
    EXPECT_EQ(Exchange(p_, Header(0x10000, "", true), now_), Status(0xFF));
    EXPECT_EQ(p_.Flash().Bytes(), data_);
}

TEST_F(Transfer, SpeedChangeRepliesAtTheOldSpeedAndEchoesAtTheNew)
{
    // The third field ties this fault to rate 48, so the request for rate 24 further down is not
    // touched.
    p_.AddFault({Frame::SpeedChange, -1, 48, 1, FaultAction::Status, 0x01, ""});
    p_.AddFault({Frame::Echo, 5, -1, 1, FaultAction::FailEcho, 0, ""});
    EXPECT_EQ(Exchange(p_, Speed(48, 2), now_), Status(0x01));
    EXPECT_EQ(p_.Line().baud, 9600);
    // Receive and TakeReady are called directly because Exchange drops the line settings attached
    // to each chunk. The status still carries 9600 while the printer itself has already moved to
    // 57600.
    p_.Receive(Speed(24, 2), now_);
    auto chunks = p_.TakeReady(now_);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].bytes, Status(0x81));
    EXPECT_EQ(chunks[0].line.baud, 9600);
    EXPECT_EQ(p_.Line(), (sim::LineParams{57600, 2}));
    std::string echoed;
    for (int i = 0; i < 128; ++i) {
        // Pairs run from 2, 3 up to 254, 255; the first would be 0, 1 but is sent as 1, 1, and
        // zero follows alone after the loop. The fault hits pair 5, so 10, 11 comes back as 10,
        // 10.
        std::string pair = i == 0 ? B({1, 1}) : B({2 * i, 2 * i + 1});
        std::string got = Exchange(p_, pair, now_);
        if (i == 5)
            EXPECT_EQ(got, B({10, 10}));
        else
            EXPECT_EQ(got, pair) << i;
    }
    EXPECT_EQ(Exchange(p_, B({0}), now_).size(), 1u);
    EXPECT_EQ(Exchange(p_, Identify(1), now_), B({'1', 0x20, 0}));
    p_.ResetLine(now_);
    EXPECT_EQ(p_.Line().baud, 57600);
    // Called for its effect: Mode brings the printer up to the given time, which finishes the
    // restart and resets the speed.
    p_.Mode(now_ + 1000);
    EXPECT_EQ(p_.Line().baud, 9600) << "a restart brings the power-on speed back";
}

TEST_F(Transfer, MemoryReadBackSendsS2RecordsOnAcknowledge)
{
    // 0x20 bytes make two records of 16 bytes each, the second starting at 0x1010.
    p_.Flash().Load(0x1000, std::vector<std::uint8_t>(0x20, 0xAB));
    std::string request = B({0x1C, 0x2B, 0x00, 0x00, 0x10, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00});
    std::string first = Exchange(p_, request, now_);
    std::string ab;
    for (int i = 0; i < 16; ++i)
        ab += "AB";
    // The count 0x14 is 20: three address bytes, 16 data bytes and the checksum. The sum 0x14 +
    // 0x10 + 16 * 0xAB is 0xAD4, and the complement of 0xD4 is 0x2B.
    EXPECT_EQ(first, "1\x81S214001000" + ab + "2B");
    std::string second = Exchange(p_, B({0x81}), now_);
    EXPECT_EQ(second.substr(0, 10), "S214001010");
    // An acknowledge after the last record gets no reply and ends the read-back, so the next
    // command is answered normally.
    EXPECT_EQ(Exchange(p_, B({0x81}), now_), "");
    EXPECT_EQ(Exchange(p_, Identify(1), now_), B({'1', 0x20, 0}));
}

TEST(TestFirmware, VersionBlockRoundTripAndFileShape)
{
    sim::TestFirmware fw;
    fw.kind = 'B';
    fw.version = "B2.00";
    fw.programId = 0x21;
    fw.size = 0x200;
    sim::FlashImage flash;
    for (const auto& [a, b] : sim::TestFirmwareData(fw))
        flash.Load(a, {b});
    auto block = sim::ReadVersionBlock(flash, sim::kBootVersionBlockAddress, 'B');
    ASSERT_TRUE(block);
    EXPECT_EQ(block->version, "B2.00");
    EXPECT_EQ(block->id, 0x21);
    // Firmware of kind 'B' must not leave a main version block behind.
    EXPECT_FALSE(sim::ReadVersionBlock(flash, sim::kMainVersionBlockAddress, 'M'));

    std::string text = sim::MakeTestFirmware(fw);
    // The guards are complements: 0x20 pairs with 0xDF and 0x04 with 0xFB.
    EXPECT_EQ(text.substr(0, 18), "S219BFFE0020DF04FB") << "header record with ID 20 and its guards";
    EXPECT_NE(text.find("S2"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 14), "S804000000FB\r\n");
    // Starts at -1 so that the 0 below shows the call really stored a count.
    int bad = -1;
    EXPECT_EQ(sim::SRecordData(text, true, &bad), sim::TestFirmwareData(fw)) << "header and information left out";
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(sim::SRecordData(flash.ToSRecords(), false), flash.Bytes()) << "the flash dump reads back";
}

} // namespace
