#pragma once
// One S-record as text, as the simulator writes it (firmware files, flash
// dumps, the memory read-back).
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

// 'S', the type, count, address (2 bytes for S1/S9, 3 for S2/S8, 4 for
// S3/S7), data and checksum in upper-case hex; no line end.
std::string SRecordLine(char type, std::uint32_t address, const std::uint8_t* data, std::size_t n);

} // namespace sim
