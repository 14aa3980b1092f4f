#pragma once
// CRC-32 of block data: polynomial 0x04C11DB7, most significant bit first (no reflection),
// initial value and final exclusive-or 0xFFFFFFFF. "123456789" gives 0xFC891918.
#include <cstddef>
#include <cstdint>

namespace qv {

std::uint32_t CalcCRC32(const std::uint8_t* data, std::size_t length);

// One table lookup per byte; the reference the fast form is checked against.
std::uint32_t CalcCRC32Bytewise(const std::uint8_t* data, std::size_t length);

} // namespace qv
