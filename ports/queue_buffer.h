#pragma once
// Byte ring between a receive thread and a port's reader. No lock of its own:
// every user guards it with the port's lock.
#include <cstdint>
#include <memory>

namespace qv {

class TQueueBuffer {
public:
    // Capacity: the largest power of two not above `requestedSize` (below 1 means 1024).
    explicit TQueueBuffer(int requestedSize);

    int Put(std::uint8_t byte);            // 1 stored, 0 full (byte dropped)
    int Get(std::uint8_t& out);            // 1 taken, 0 empty (out = 0xFF)
    int PutBlock(const void* data, int n); // bytes stored; the rest is dropped once full
    int GetBlock(void* data, int n);       // bytes taken; positions not filled are set to 0
    std::uint32_t Count() const { return count_; }
    std::uint32_t Capacity() const { return capacity_; }
    std::uint32_t Free() const { return capacity_ - count_; }
    void Clear();

private:
    void Allocate(int size);

    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint32_t capacity_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t readIndex_ = 0;
    std::uint32_t writeIndex_ = 0;
};

} // namespace qv
