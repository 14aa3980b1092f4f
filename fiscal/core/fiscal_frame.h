#pragma once
// The printer frame: STX, two-digit sequence, 'E', data, two-digit decimal
// checksum, ETX. Pure functions, shared by the client and its tests.
#include <cstdint>
#include <string>

namespace kv {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

// Two decimal digits, tens first (n taken modulo 100).
std::string TwoDigits(int n);
// Sum of the byte values (unsigned) modulo 100, as two digits.
std::string StrChecksum(const std::string& text);
std::string BufChecksum(const std::uint8_t* bytes, int count);

// The sequence number of the next frame: 1..99, 99 is followed by 1.
int NextSequence(int current);

// The frame for wire data (already in the printer's code page) and a sequence 1..99.
std::string BuildWireFrame(int sequence, const std::string& wireData);

// What a reply came to.
struct ReplyCheck {
    int status = -6;    // 0, a printer error code (> 0), or -6, -7, -8
    std::string data;   // wire data of a valid, non-error reply
    int frameStart = 0; // offset of the frame that was judged
};

// Judges the bytes of one reply as the client does: fewer than 13 bytes are
// nothing (-6) or too short (-7); the last frame start wins; a wrong lead is
// -7, a wrong checksum -8; "ERR" carries the printer's code (00 and non-digits
// give 99).
ReplyCheck CheckReply(const std::uint8_t* buffer, int received);

} // namespace kv
