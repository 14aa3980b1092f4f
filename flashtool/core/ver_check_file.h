#pragma once
// The version record of a write run: the printer before, the files' target
// versions, the printer after.
#include <cstdint>
#include <string>

namespace qv {

struct TVerCheckFile {
    std::string MainVersion;
    std::uint8_t MainID = 255;
    std::string BootVersion;
    std::uint8_t BootID = 255;
    std::string PrinterName;
    std::uint32_t InterfaceCode = 0;
    std::int32_t StartIndex = 0;

    void Clear() { *this = TVerCheckFile{}; }
};

} // namespace qv
