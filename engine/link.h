#pragma once
// The four links between the program and a printer.
#include <cstdint>

namespace qv {

enum class Link : int { Serial = 0, Parallel = 1, Usb = 2, Network = 3 };
inline constexpr int kLinkCount = 4;

// The link a stored interface value names; any other value is serial.
inline Link LinkOfInterface(std::int32_t value)
{
    return value >= 0 && value < kLinkCount ? Link(value) : Link::Serial;
}

} // namespace qv
