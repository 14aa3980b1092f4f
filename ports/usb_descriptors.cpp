/*
 * Decodes descriptor data read from a USB port into fields and strings, and builds string
 * descriptors from UTF-8 text. The parsers work on a caller's buffer and check its byte count
 * before reading. Both string parsers go through LowBytes, which keeps one byte per UTF-16 unit,
 * so characters above U+00FF do not survive a round trip through StringDescriptor.
 */
#include "ports/usb_descriptors.h"

#include <algorithm>

namespace qv {

bool ParseDeviceDescriptor(const std::uint8_t* p, int n, USBDeviceDescriptor& out)
{
    // Every check comes before the first write, so a failed parse leaves out unchanged.
    if (!p || n < 18 || p[0] != 18 || p[1] != 1)
        return false;
    // Low byte first: bytes 0x34 0x12 give 0x1234.
    auto w = [&](int i) { return static_cast<std::uint16_t>(p[i] | p[i + 1] << 8); };
    out.bLength = p[0];
    out.bDescriptorType = p[1];
    out.bcdUSB = w(2);
    out.bDeviceClass = p[4];
    out.bDeviceSubClass = p[5];
    out.bDeviceProtocol = p[6];
    out.bMaxPacketSize0 = p[7];
    out.idVendor = w(8);
    out.idProduct = w(10);
    out.bcdDevice = w(12);
    out.iManufacturer = p[14];
    out.iProduct = p[15];
    out.iSerialNumber = p[16];
    out.bNumConfigurations = p[17];
    return true;
}

std::vector<std::uint8_t> StringDescriptor(const std::string& text)
{
    // UTF-8 to UTF-16 code units (BMP only; anything else becomes '?').
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = '?';
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            cp = (c & 0x1F) << 6 | (text[i + 1] & 0x3F);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            cp = (c & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 | (text[i + 2] & 0x3F);
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            // Skips the whole sequence with cp still '?', so one such character gives one question
            // mark.
            len = 4;
        }
        units.push_back(static_cast<std::uint16_t>(cp));
        i += len;
    }
    units.resize(std::min<std::size_t>(units.size(), 126)); // the length byte holds at most 254
    // 126 units give 2 + 252 = 254, which still fits the length byte.
    std::vector<std::uint8_t> d{static_cast<std::uint8_t>(2 + 2 * units.size()), 0x03};
    for (std::uint16_t u : units) {
        d.push_back(static_cast<std::uint8_t>(u & 0xFF));
        d.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return d;
}

namespace {
// The low bytes of the code units of the descriptor at `pos` whose length is
// `length`, cut at the bytes returned.
std::string LowBytes(const std::uint8_t* p, int n, int pos, int length)
{
    std::string s;
    // Unit 0 is the length and type bytes, so a length of 6 reads offsets pos + 2 and pos + 4.
    for (int unit = 1; unit < length / 2; ++unit) {
        const int at = pos + 2 * unit;
        if (at >= n)
            break;
        s += static_cast<char>(p[at]);
    }
    return s;
}
} // namespace

void ParseUsbStrings(const std::uint8_t* p, int n, std::string out[3])
{
    if (!p || n < 1)
        return;
    int pos = p[0]; // the language-ID descriptor is skipped
    int remaining = n - pos;
    for (int i = 0; i < 3 && remaining > 0 && pos < n; ++i) {
        const int length = p[pos];
        // A length of 0 would leave pos in place. A descriptor running past n ends the walk,
        // whereas ParseUsbBoardString keeps the part received.
        if (length < 2 || remaining - length < 0)
            break;
        out[i] = LowBytes(p, n, pos, length);
        pos += length;
        remaining -= length;
    }
}

std::string ParseUsbBoardString(const std::uint8_t* p, int n)
{
    if (!p || n < 1)
        return {};
    return LowBytes(p, n, 0, p[0]);
}

int DecodeDeviceType(std::uint8_t statusByte)
{
    // 0x24 shifts down to 0x9 and gives 4; the mask drops the top two bits.
    switch ((statusByte >> 2) & 0x0F) {
    case 0x1: return 1;
    case 0x2: return 2;
    case 0x4: return 3;
    case 0x9: return 4;
    default: return 0;
    }
}

} // namespace qv
