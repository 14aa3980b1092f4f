/*
 * Checks the byte ring by itself, without a port or a thread. Bytes go in singly or as a block and
 * come out the same way, and the returned counts tell how many were really moved. Rising byte
 * values make a lost, repeated or reordered byte show up at once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ports/queue_buffer.h"

using qv::TQueueBuffer;

// A request is rounded down to a power of two: 1000 gives 512 and 4092 gives 2048. Zero and
// negative requests give 1024.
TEST(QueueBuffer, CapacityIsLargestPowerOfTwoNotAboveRequest)
{
    const struct {
        int requested;
        unsigned capacity;
    } cases[] = {{1024, 1024}, {1000, 512}, {4092, 2048}, {1, 1}, {0, 1024}, {-5, 1024}, {1025, 1024}, {2048, 2048}};
    for (const auto& c : cases)
        EXPECT_EQ(TQueueBuffer(c.requested).Capacity(), c.capacity) << c.requested;
}

// Nine bytes offered to a ring of eight: 1 to 8 are kept and the ninth is dropped, so old data is
// never overwritten by new.
TEST(QueueBuffer, FullRingDropsNewBytes)
{
    TQueueBuffer q(8);
    std::vector<std::uint8_t> in(9);
    for (int i = 0; i < 9; ++i)
        in[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(q.PutBlock(in.data(), 9), 8);
    EXPECT_EQ(q.Count(), 8u);
    EXPECT_EQ(q.Put(42), 0);
    std::uint8_t out[8];
    EXPECT_EQ(q.GetBlock(out, 8), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], i + 1);
}

// Three bytes a round do not divide the ring of four, so the data starts at another place each
// round and crosses the end repeatedly.
TEST(QueueBuffer, FifoAcrossWrapAround)
{
    TQueueBuffer q(4);
    std::uint8_t next_in = 0, next_out = 0;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(q.Put(next_in++), 1);
        for (int i = 0; i < 3; ++i) {
            std::uint8_t b;
            ASSERT_EQ(q.Get(b), 1);
            EXPECT_EQ(b, next_out++);
        }
    }
}

TEST(QueueBuffer, EmptyReadsAndBlockZeroFill)
{
    TQueueBuffer q(16);
    std::uint8_t b = 0;
    EXPECT_EQ(q.Get(b), 0);
    // An empty Get still writes its output: 0xFF, so only the return value tells no data from a
    // real 0xFF byte.
    EXPECT_EQ(b, 0xFF);

    const std::uint8_t three[] = {7, 8, 9};
    q.PutBlock(three, 3);
    std::uint8_t out[10];
    // The filler shows that GetBlock itself zeroes the seven bytes it has no data for.
    std::fill(std::begin(out), std::end(out), 0xAA);
    EXPECT_EQ(q.GetBlock(out, 10), 3);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[2], 9);
    for (int i = 3; i < 10; ++i)
        EXPECT_EQ(out[i], 0);
    EXPECT_EQ(q.PutBlock(three, 0), 0);
    EXPECT_EQ(q.GetBlock(out, -1), 0);

    q.PutBlock(three, 3);
    q.Clear();
    EXPECT_EQ(q.Count(), 0u);
    q.Put(5);
    EXPECT_EQ(q.Get(b), 1);
    EXPECT_EQ(b, 5);
}
