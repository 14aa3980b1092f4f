#pragma once
// The bytes exchanged with a printer: command frames, reply byte classes and
// the boot loader's status bytes. Every frame goes out in one port write.
#include <cstdint>
#include <string>

namespace qv {

using FrameBytes = std::string; // raw bytes; std::string keeps NULs and knows its length

// Fixed texts of the boot loader that follow the write-mode entry and exit commands.
inline constexpr char kWriteModeEntryGuard[] = "QVBOOT"; // 6 letters
inline constexpr char kWriteModeExitGuard[] = "QVRESET"; // 7 letters

enum : std::uint8_t {
    kNUL = 0x00,
    kXON = 0x11,
    kXOFF = 0x13,
    kESC = 0x1B,
    kFS = 0x1C,
    kGS = 0x1D,
};

// IdentifyQuery n
enum : std::uint8_t {
    kQueryPrinterID = 1,
    kQueryTypeID = 2,
    kQueryMainID = 3,
    kQueryVersion = 'A',
    kQueryModelName = 'C',
    kQuerySerialNumber = 'D',
    kQueryExtraInfo = 'E',
};

// WriteModeQuery n
enum : std::uint8_t {
    kItemPrinterID = 0,
    kItemBootID = 10,
    kItemHighSpeedProtocolVersion = 40,
    kItemMaxBlockSize = 41,
    kItemBootType = 42,
};

// Status bytes (the middle byte of '1', status, NUL).
enum : std::uint8_t {
    kStatusRecordOk = 0x81, // also: write mode entered, speed accepted
    kStatusHeaderOk = 0x82,
    kStatusDataOk = 0x84,
    kStatusEnd = 0xFF,
    kStatusChecksum = 0x01, // also: speed refused
    kStatusLineError = 0x02,
    kStatusEraseError = 0x04,
    kStatusBufferFull = 0x08,
    kStatusCrcError = 0x21,
    kStatusSizeError = 0x22,
    kStatusAddressError = 0x24,
    kStatusOverwrite = 0x28,
    kStatusWriteError = 0x7F,
};

// Reply kinds of ReadStatusReply; byte classes of ClassifyStatusByte share the numbers 1..4.
enum : int {
    kReplyNone = 0,
    kReplyStatus = 1,
    kReplyAutoStatus = 2,
    kReplyBlock = 3,
    kReplyByte = 4,
};

// 0 flow control, 1 one-byte status, 2 start of a four-byte automatic status,
// 3 start of a NUL-terminated block, 4 any other byte.
int ClassifyStatusByte(std::uint8_t b);

const FrameBytes& InitSequence();
FrameBytes IdentifyQuery(std::uint8_t n);
const FrameBytes& PathThroughSwitch();
const FrameBytes& WriteModeEntry();
const FrameBytes& WriteModeExit();
FrameBytes WriteModeQuery(std::uint8_t n);
// r: new speed / 2400; p: parity code (1 none, 3 odd, 2 even).
FrameBytes SpeedChange(std::uint8_t r, std::uint8_t p);

inline constexpr int kZeroFillPiece = 2048;
inline constexpr int kRecordZeroFill = 256;

} // namespace qv
