/*
 * A byte ring whose capacity is a power of two, so an index wraps with a mask. Put and Get each
 * advance their own index and adjust the shared count, which alone tells full from empty, as the
 * indexes are equal in both states. The block calls go through them byte by byte.
 */
#include "ports/queue_buffer.h"

namespace qv {

TQueueBuffer::TQueueBuffer(int requestedSize)
{
    Allocate(requestedSize);
}

void TQueueBuffer::Allocate(int size)
{
    if (size < 1)
        size = 1024;
    std::uint32_t cap = 1;
    // Comparing with half the size stops at the right power without overflow: 1000 ends at 512,
    // 1024 at 1024.
    while (cap <= static_cast<std::uint32_t>(size) / 2)
        cap <<= 1;
    buffer_ = std::make_unique<std::uint8_t[]>(cap);
    capacity_ = cap;
    Clear();
}

void TQueueBuffer::Clear()
{
    count_ = 0;
    readIndex_ = 0;
    writeIndex_ = 0;
}

int TQueueBuffer::Put(std::uint8_t byte)
{
    if (count_ == capacity_)
        return 0;
    buffer_[writeIndex_] = byte;
    writeIndex_ = (writeIndex_ + 1) & (capacity_ - 1);
    ++count_;
    return 1;
}

int TQueueBuffer::Get(std::uint8_t& out)
{
    out = 0xFF;
    if (count_ == 0)
        return 0;
    out = buffer_[readIndex_];
    readIndex_ = (readIndex_ + 1) & (capacity_ - 1);
    --count_;
    return 1;
}

int TQueueBuffer::PutBlock(const void* data, int n)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    int stored = 0;
    for (int i = 0; i < n; ++i)
        stored += Put(bytes[i]);
    return stored;
}

int TQueueBuffer::GetBlock(void* data, int n)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    int taken = 0;
    // Under the caller's lock nothing refills the ring midway, so the bytes taken come first and
    // the zeros follow.
    for (int i = 0; i < n; ++i) {
        std::uint8_t b;
        if (Get(b)) {
            bytes[i] = b;
            ++taken;
        } else {
            bytes[i] = 0;
        }
    }
    return taken;
}

} // namespace qv
