// Unattended writes that take over a minute (CTest label "long").
#include <gtest/gtest.h>

#include <chrono>

#include "flashtool/tests/romburn_write_fixture.h"

namespace qv {
namespace {

using testing_support::Firmware;
using testing_support::RomburnWrite;

// The largest block at a low speed on a line paced as a real one: the write of
// 64 KB lasts over a minute, and the status wait that follows must still find
// the printer's answer.
TEST_F(RomburnWrite, LargestBlocksAt9600OnAPacedLine)
{
    sim::BootOptions o; // 9600 bit/s, blocks of up to 64 KB
    StartPrinter(o, "COM1", sim::PtyOptions{true, {}});
    auto fw = Firmware('M', "2.00");
    fw.size = 0x10000; // one whole block
    const std::string file = WriteFirmware("main.mot", fw);

    EXPECT_EQ(Run({"-c", "1", "-b", "9600", file}, std::chrono::seconds(240)), 0) << Said();
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
    Printer([](sim::BootPrinter& p) {
        const auto blocks = p.LogOf(sim::Frame::BlockData);
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks.front().size, 0x10000u);
    });
}

} // namespace
} // namespace qv
