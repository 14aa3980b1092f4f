#pragma once
// Small byte conversions of the firmware image.
#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

namespace detail {
constexpr std::array<std::int8_t, 256> MakeHexTable()
{
    std::array<std::int8_t, 256> t{};
    for (auto& v : t) {
        v = -1;
    }
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<std::int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] = static_cast<std::int8_t>(c - 'a' + 10);
    return t;
}
inline constexpr std::array<std::int8_t, 256> kHexTable = MakeHexTable();
} // namespace detail

// 0..15 for a hex digit (either case), else -1.
constexpr int HexDigit(unsigned char c)
{
    return detail::kHexTable[c];
}

// The byte of two hex digits (first digit high), or -1 when either is not a hex digit.
constexpr int HexToByte(unsigned char first, unsigned char second)
{
    const int hi = HexDigit(first);
    const int lo = HexDigit(second);
    return (hi < 0 || lo < 0) ? -1 : (hi << 4) | lo;
}

// One's complement of the 8-bit sum of n bytes: the check byte of S-records (from their count
// byte) and of block headers.
constexpr std::uint8_t ChecksumOf(const std::uint8_t* bytes, std::size_t n)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += bytes[i];
    }
    return static_cast<std::uint8_t>(~sum);
}

// Bit 0 becomes bit 7 and so on.
constexpr std::uint8_t ReverseBits(std::uint8_t b)
{
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

} // namespace qv
