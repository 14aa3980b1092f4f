#pragma once
// An owned byte buffer that is allocated without zero-filling (firmware text runs to tens of
// megabytes) and reports a failed allocation instead of throwing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace qv {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(ByteBuffer&& other) noexcept : bytes_(std::move(other.bytes_)), length_(other.length_)
    {
        other.length_ = 0;
    }
    ByteBuffer& operator=(ByteBuffer&& other) noexcept
    {
        bytes_ = std::move(other.bytes_);
        length_ = other.length_;
        other.length_ = 0;
        return *this;
    }

    static ByteBuffer FromText(std::string_view text)
    {
        ByteBuffer b;
        if (b.Allocate(text.size()) && !text.empty()) {
            std::memcpy(b.data(), text.data(), text.size());
        }
        return b;
    }

    // Contents are undefined after a successful call; false leaves the buffer empty.
    bool Allocate(std::size_t length) noexcept
    {
        Free();
        auto* p = static_cast<std::uint8_t*>(std::malloc(length == 0 ? 1 : length));
        if (p == nullptr) {
            return false;
        }
        bytes_.reset(p);
        length_ = length;
        return true;
    }
    void Free() noexcept
    {
        bytes_.reset();
        length_ = 0;
    }
    // Shortens the used length (the allocation stays as it is).
    void Shrink(std::size_t length) noexcept
    {
        if (length < length_) {
            length_ = length;
        }
    }

    // Gives the room past the used length back to the system.
    void Fit() noexcept
    {
        if (bytes_ == nullptr) {
            return;
        }
        if (auto* p = static_cast<std::uint8_t*>(std::realloc(bytes_.get(), length_ == 0 ? 1 : length_))) {
            static_cast<void>(bytes_.release());
            bytes_.reset(p);
        }
    }

    bool held() const { return bytes_ != nullptr; }
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return length_; }
    std::span<const std::uint8_t> span() const { return {bytes_.get(), length_}; }
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.get()), length_}; }

private:
    struct Release {
        void operator()(std::uint8_t* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Release> bytes_;
    std::size_t length_ = 0;
};

} // namespace qv
