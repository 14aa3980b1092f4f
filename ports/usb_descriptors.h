#pragma once
// USB descriptor data as the USB port hands it out: the device descriptor,
// string descriptors, and the on-board interface type of the status byte.
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct USBDeviceDescriptor {
    std::uint8_t bLength = 0;
    std::uint8_t bDescriptorType = 0;
    std::uint16_t bcdUSB = 0;
    std::uint8_t bDeviceClass = 0;
    std::uint8_t bDeviceSubClass = 0;
    std::uint8_t bDeviceProtocol = 0;
    std::uint8_t bMaxPacketSize0 = 0;
    std::uint16_t idVendor = 0;
    std::uint16_t idProduct = 0;
    std::uint16_t bcdDevice = 0; // release number: high byte major, low byte minor
    std::uint8_t iManufacturer = 0;
    std::uint8_t iProduct = 0;
    std::uint8_t iSerialNumber = 0;
    std::uint8_t bNumConfigurations = 0;
};

// The 18 raw bytes (little-endian words); false unless they are a device descriptor.
bool ParseDeviceDescriptor(const std::uint8_t* p, int n, USBDeviceDescriptor& out);

// One string descriptor (length, type 3, UTF-16LE units) for a UTF-8 text;
// units above 0xFF are kept as their low byte when read back, as the reader does.
std::vector<std::uint8_t> StringDescriptor(const std::string& text);

// The strings answer: a language-ID descriptor followed by up to three string
// descriptors. Reads only within the `n` bytes returned; strings not found stay empty.
void ParseUsbStrings(const std::uint8_t* p, int n, std::string out[3]);
// The board answer: one string descriptor.
std::string ParseUsbBoardString(const std::uint8_t* p, int n);

// The on-board interface type from bits 5..2 of the status byte:
// 0001 -> 1, 0010 -> 2, 0100 -> 3, 1001 -> 4, any other -> 0.
int DecodeDeviceType(std::uint8_t statusByte);

} // namespace qv
