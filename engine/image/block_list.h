#pragma once
// The 16-byte block header of the block protocol (multi-byte values most significant first):
//   0 'S', 1 'A' or 'Z' (last block), 2 0x0D, 3-6 address, 7-10 length, 11-14 CRC-32,
//   15 one's complement of the 8-bit sum of bytes 2..14.
#include <array>
#include <cstdint>

#include "engine/image/firmware_image.h"

namespace qv {

inline constexpr std::uint32_t kBlockHeaderLength = 16;

std::array<std::uint8_t, 16> FillBlockHeader(bool last, std::uint32_t address, std::uint32_t length, std::uint32_t crc);

} // namespace qv
