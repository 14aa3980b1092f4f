/*
 * Computes the block checksum a byte at a time from a 256-entry table built on the first call.
 */
#include "sim/bootloader/printer_crc32.h"

#include <array>

namespace sim {

namespace {
std::array<std::uint32_t, 256> MakeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
        table[i] = r;
    }
    return table;
}
} // namespace

std::uint32_t BlockCrc32(const std::uint8_t* data, std::size_t n)
{
    static const std::array<std::uint32_t, 256> table = MakeTable();
    // Agrees with what the loop would give for no data, as ~0xFFFFFFFF is 0; data may then be
    // null.
    if (n == 0)
        return 0;
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        r = table[((r >> 24) ^ data[i]) & 0xFF] ^ (r << 8);
    return ~r;
}

} // namespace sim
