#pragma once
// The port settings record shared by the port set-up page, the settings file,
// the set-up summary and the write engine.
#include <array>
#include <cstdint>
#include <string>

#include "engine/link.h"

namespace qv {

// Values of TCommFile::IF as the settings file stores them.
inline constexpr std::int32_t kIfSerial = std::int32_t(Link::Serial);
inline constexpr std::int32_t kIfParallel = std::int32_t(Link::Parallel);
inline constexpr std::int32_t kIfUsb = std::int32_t(Link::Usb);
inline constexpr std::int32_t kIfEthernet = std::int32_t(Link::Network);

struct TCommFile {
    std::int32_t IF = kIfSerial; // any other value is treated as serial by the engine
    std::int32_t COMPort = 0;    // COM1 is 0
    std::int32_t BaudRate = 8;   // eBaudRate index (8 = 19200)
    std::int32_t ByteSize = 4;   // eByteSize index (4 = 8 data bits)
    std::int32_t Parity = 0;
    std::int32_t StopBit = 0;
    std::int32_t FlowControl = 0; // kept and saved, never applied
    std::int32_t Negotiation = 0;
    std::int32_t LPTPort = 0; // LPT1 is 0
    std::int32_t USBPort = 0; // n of QVUSBnnn
    std::array<std::uint8_t, 4> IP{192, 168, 192, 168};
    std::string USBProductText;
    std::string USBDriverText;
    std::string USBSerialText;
    std::string USBBoardText;
    std::string NetProductText;
    std::int32_t NetProductCode = 0; // below 0x10000000 a wired board, else wireless
};

} // namespace qv
