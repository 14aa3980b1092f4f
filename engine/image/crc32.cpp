#include "crc32.h"

#include <array>

namespace qv {

namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7u;
constexpr int kSlices = 8;

using CrcTables = std::array<std::array<std::uint32_t, 256>, kSlices>;

// tables[k][b]: the register contribution of byte b followed by k zero bytes, so eight
// bytes are folded in with eight independent lookups.
constexpr CrcTables MakeTables() {
    CrcTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 0x80000000u) ? (r << 1) ^ kPolynomial : (r << 1);
        }
        t[0][i] = r;
    }
    for (int k = 1; k < kSlices; ++k) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t prev = t[k - 1][i];
            t[k][i] = (prev << 8) ^ t[0][prev >> 24];
        }
    }
    return t;
}

constexpr CrcTables kTables = MakeTables();

inline std::uint32_t Step(std::uint32_t reg, std::uint8_t b) {
    return kTables[0][(reg >> 24) ^ b] ^ (reg << 8);
}

} // namespace

std::uint32_t CalcCRC32Bytewise(const std::uint8_t* data, std::size_t length) {
    std::uint32_t reg = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        reg = Step(reg, data[i]);
    }
    return ~reg;
}

std::uint32_t CalcCRC32(const std::uint8_t* data, std::size_t length) {
    std::uint32_t reg = 0xFFFFFFFFu;
    const std::uint8_t* p = data;
    std::size_t n = length;
    while (n >= 8) {
        const std::uint32_t w = reg ^ (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                       std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]});
        reg = kTables[7][w >> 24] ^ kTables[6][(w >> 16) & 0xFF] ^ kTables[5][(w >> 8) & 0xFF] ^
              kTables[4][w & 0xFF] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
              kTables[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n-- > 0) {
        reg = Step(reg, *p++);
    }
    return ~reg;
}

} // namespace qv
