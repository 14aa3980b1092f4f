/*
 * Builds command frames, transfer headers and records as byte strings, cuts firmware data into
 * pieces for sending, and passes bytes through a BootPrinter. A typical transfer goes from a byte
 * map through Runs or Blocks to Header or Record, and then through Exchange, which returns the
 * reply bytes to compare.
 */
#pragma once
// Frames built the way the program sends them, for driving the simulator.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/bootloader/boot_printer.h"
#include "sim/bootloader/printer_crc32.h"

namespace qv::testing_support {

// Takes ints so that values above 0x7F need no casts at the call; the low byte of each is kept.
inline std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

inline const std::string kInit = B({0, 0, 0, 0, 0, 0x1B, 0x3D, 0x01, 0x1B, 0x40, 0x1D, 0x61, 0, 0x1D, 0x6A, 0});
inline std::string Identify(int n)
{
    return B({0x1D, 0x49, n});
}
inline std::string Query(int n)
{
    return B({0x1C, 0x7C, 0x4D, 0xA2, n});
}
// `r` counts steps of 2400 bit/s: 3 is 7200, 24 is 57600 and 48 is 115200.
inline std::string Speed(int r, int p)
{
    return B({0x1C, 0x68, 0x00, r, p, 0x01, 0x01});
}
inline const std::string kEntry = B({0x1C, 0x7C, 0x4D, 0xA0}) + "QVBOOT";
inline const std::string kExit = B({0x1C, 0x7C, 0x4D, 0xA1}) + "QVRESET";
inline const std::string kPath = B({0x1D, 0x28, 0x7A, 0x01, 0x00, 0x30});
inline std::string Status(int s)
{
    return B({'1', s, 0});
}

// Gives the 16 header bytes without the data, which the caller sends once the header is accepted.
// The data enters through its length and CRC.
inline std::string Header(std::uint32_t address, const std::string& data, bool last)
{
    std::uint32_t crc = sim::BlockCrc32(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    std::uint32_t len = std::uint32_t(data.size());
    std::string h = B({'S', last ? 'Z' : 'A', 0x0D});
    // Address, length and CRC go out with the high byte first.
    for (std::uint32_t v : {address, len, crc})
        for (int i = 3; i >= 0; --i)
            h += char((v >> (8 * i)) & 0xFF);
    unsigned sum = 0;
    // The checksum is the complement of the sum of bytes 2 to 14, so it covers the 0x0D and the
    // three numbers but not the leading letters.
    for (int i = 2; i < 15; ++i)
        sum += std::uint8_t(h[i]);
    h += char(~sum & 0xFF);
    return h;
}

// Binary S2 record (or S8 terminator when `terminator`).
inline std::string Record(std::uint32_t address, const std::string& data, bool terminator = false)
{
    // The count covers three address bytes, the data and the checksum, and has to fit in one byte,
    // so `data` may hold at most 251 bytes.
    std::string r = B({'S', terminator ? '8' : '2', int(data.size() + 4)});
    r += char(address >> 16);
    r += char(address >> 8);
    r += char(address);
    r += data;
    // For address 0x20000 and data 1, 2, 3 the sum is 7 + 2 + 6 = 0x0F, so the checksum is 0xF0.
    unsigned sum = 0;
    for (std::size_t i = 2; i < r.size(); ++i)
        sum += std::uint8_t(r[i]);
    r += char(~sum & 0xFF);
    return r;
}

struct Span {
    std::uint32_t address;
    std::string bytes;
};

// Address-contiguous runs of a byte map.
inline std::vector<Span> Runs(const std::map<std::uint32_t, std::uint8_t>& data)
{
    std::vector<Span> runs;
    for (const auto& [a, b] : data) {
        // The map is sorted, so a gap shows as an address other than the end of the last run: 5,
        // 6, 9 give one run of two bytes and one of one.
        if (runs.empty() || runs.back().address + runs.back().bytes.size() != a)
            runs.push_back({a, std::string()});
        runs.back().bytes += char(b);
    }
    return runs;
}

// Blocks that never cross a multiple of `size`.
inline std::vector<Span> Blocks(const std::map<std::uint32_t, std::uint8_t>& data, std::uint32_t size)
{
    std::vector<Span> blocks;
    for (const Span& r : Runs(data)) {
        std::size_t off = 0;
        while (off < r.bytes.size()) {
            std::uint32_t a = r.address + std::uint32_t(off);
            // With `size` 0x1000, five bytes at 0x1FFE become two at 0x1FFE and three at 0x2000.
            // `size` must not be 0.
            std::size_t room = size - a % size;
            std::size_t n = std::min(room, r.bytes.size() - off);
            blocks.push_back({a, r.bytes.substr(off, n)});
            off += n;
        }
    }
    return blocks;
}

// Feeds bytes and answers every reply byte due by `now` (plus `wait`).
inline std::string Exchange(sim::BootPrinter& p, const std::string& bytes, std::int64_t& now, int wait = 0)
{
    // The bytes arrive before `now` moves, so a reply's delay counts from the old time. Replies
    // not yet due stay in the printer for a later call.
    p.Receive(bytes, now);
    now += wait;
    std::string out;
    for (auto& c : p.TakeReady(now))
        out += c.bytes;
    return out;
}

} // namespace qv::testing_support
