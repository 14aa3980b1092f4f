#pragma once
// The printer's own CRC-32 of block data: polynomial 0x04C11DB7, most
// significant bit first, no reflection, initial and final value 0xFFFFFFFF.
#include <cstddef>
#include <cstdint>

namespace sim {

std::uint32_t BlockCrc32(const std::uint8_t* data, std::size_t n);

} // namespace sim
