#pragma once
// Number texts for the file list and the file property box.
#include <cstdint>
#include <string>

namespace qv {

// Decimal text with "," between groups of three digits from the right.
std::string FormatThousands(std::uint32_t value);

} // namespace qv
