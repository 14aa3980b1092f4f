#pragma once
// What the communication test learns about the printer; filled by the engine's
// identification, read by the pages of the program.
#include <cstdint>
#include <string>

namespace qv {

struct TQVIDFile {
    std::uint8_t PrinterID = 0;
    std::uint8_t TypeID = 0;
    std::uint8_t MainID = 255;
    std::string MainVersion;
    std::uint8_t BootID = 255;
    std::string BootVersion;
    std::string ModelName;
    std::string SerialNumber;
    std::string ExtraInfo;
    std::uint32_t InterfaceCode = 0;
    std::uint8_t WriteModePrinterID = 0;
};

} // namespace qv
