/*
 * Builds one S-record line by emitting its bytes as hex while adding them up, so that the checksum
 * covers exactly what was written.
 */
#include "sim/bootloader/srecord_line.h"

#include <cstdio>

namespace sim {

std::string SRecordLine(char type, std::uint32_t address, const std::uint8_t* data, std::size_t n)
{
    const int alen = type == '1' || type == '9' ? 2 : type == '2' || type == '8' ? 3 : 4;
    std::string out{'S', type};
    char hex[8];
    auto put = [&](unsigned b) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        out += hex;
    };
    // The count covers address, data and checksum and must fit one byte, which limits n to 250
    // with a four-byte address.
    unsigned count = unsigned(alen + n + 1);
    unsigned sum = count;
    put(count);
    for (int i = alen - 1; i >= 0; --i) {
        unsigned b = (address >> (8 * i)) & 0xFF;
        sum += b;
        put(b);
    }
    for (std::size_t i = 0; i < n; ++i) {
        sum += data[i];
        put(data[i]);
    }
    // The complement of the sum's low byte. S2 at 0x010000 with the data byte FF has count 5 and
    // sum 0x105, so the checksum is FA.
    put(~sum & 0xFF);
    return out;
}

} // namespace sim
