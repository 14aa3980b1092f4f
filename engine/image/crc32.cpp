/*
 * Computes the CRC-32 of a byte range in two ways, one byte at a time and sixteen at a time, from
 * tables built at compile time. Both start from the same register value and complement it at the
 * end, so they give the same result for the same bytes. The fast form uses the bytewise step for
 * the tail of fewer than sixteen bytes.
 */
#include "engine/image/crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace qv {

namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7u;
// Tied to the 16-byte stride and the sixteen written-out lookups in CalcCRC32; they must change
// together.
constexpr int kSlices = 16;

using CrcTables = std::array<std::array<std::uint32_t, 256>, kSlices>;

// tables[k][b]: the register contribution of byte b followed by k zero bytes, so sixteen
// bytes are folded in with sixteen independent lookups (16 KiB of tables, within L1).
constexpr CrcTables MakeTables()
{
    CrcTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The byte enters at the top of the register, as the most significant bit is processed
        // first.
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 0x80000000u) ? (r << 1) ^ kPolynomial : (r << 1);
        }
        t[0][i] = r;
    }
    // Each table pushes the one before it through one more zero byte, so they have to be built in
    // rising order of k.
    for (int k = 1; k < kSlices; ++k) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t prev = t[k - 1][i];
            t[k][i] = (prev << 8) ^ t[0][prev >> 24];
        }
    }
    return t;
}

constexpr CrcTables kTables = MakeTables();

inline std::uint32_t LoadBE32(const std::uint8_t* p)
{
    std::uint32_t v;
    // memcpy allows any alignment; the swap on little-endian hosts then puts the first byte in the
    // top bits.
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap32(v);
    }
    return v;
}

inline std::uint32_t Step(std::uint32_t reg, std::uint8_t b)
{
    return kTables[0][(reg >> 24) ^ b] ^ (reg << 8);
}

} // namespace

std::uint32_t CalcCRC32Bytewise(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t reg = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        reg = Step(reg, data[i]);
    }
    return ~reg;
}

std::uint32_t CalcCRC32(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t reg = 0xFFFFFFFFu;
    const std::uint8_t* p = data;
    std::size_t n = length;
    while (n >= 16) {
        // The register is four bytes wide, so it mixes only with the first word. The first byte
        // has fifteen bytes behind it and uses table 15; the last has none and uses table 0.
        const std::uint32_t w0 = reg ^ LoadBE32(p);
        const std::uint32_t w1 = LoadBE32(p + 4);
        const std::uint32_t w2 = LoadBE32(p + 8);
        const std::uint32_t w3 = LoadBE32(p + 12);
        reg = kTables[15][w0 >> 24] ^ kTables[14][(w0 >> 16) & 0xFF] ^ kTables[13][(w0 >> 8) & 0xFF]
            ^ kTables[12][w0 & 0xFF] ^ kTables[11][w1 >> 24] ^ kTables[10][(w1 >> 16) & 0xFF]
            ^ kTables[9][(w1 >> 8) & 0xFF] ^ kTables[8][w1 & 0xFF] ^ kTables[7][w2 >> 24]
            ^ kTables[6][(w2 >> 16) & 0xFF] ^ kTables[5][(w2 >> 8) & 0xFF] ^ kTables[4][w2 & 0xFF]
            ^ kTables[3][w3 >> 24] ^ kTables[2][(w3 >> 16) & 0xFF] ^ kTables[1][(w3 >> 8) & 0xFF]
            ^ kTables[0][w3 & 0xFF];
        p += 16;
        n -= 16;
    }
    while (n-- > 0) {
        reg = Step(reg, *p++);
    }
    // With length 0 neither loop runs and the result is ~0xFFFFFFFF, which is 0.
    return ~reg;
}

} // namespace qv
