#pragma once
// Fault knobs of the simulated boot-loader printer: what goes wrong, and for
// which frame (by kind, by its number among the frames of that kind, by its
// parameter).
#include <cstdint>
#include <string>

namespace sim {

// Kinds of frame the printer recognises (also the frame log's kinds).
enum class Frame {
    Init,        // InitSequence
    EscCommand,  // other ESC/GS commands of the initialise sequence kind
    Identify,    // IdentifyQuery n (param n)
    PathThrough, // path-through switch
    WriteModeEntry,
    WriteModeExit,
    WriteModeQuery, // param n
    SpeedChange,    // param r
    Echo,           // one echo pair (param: pair number 0..127)
    EchoEnd,
    BlockHeader, // param: 'A' or 'Z'
    BlockData,
    Record, // param: the type digit
    MemoryRead,
    ReadAck,    // 0x81 or 0x01 from the host during a read-back (param the byte)
    ReadRecord, // an S2 record the printer sends during a read-back (logged with its text)
    ZeroFill,   // a run of zero bytes outside any frame (coalesced)
    Garbage,    // bytes that start no frame (coalesced)
    ResetLine,  // the interface reset line (not a frame; logged for tests)
};

const char* FrameName(Frame frame);

enum class FaultAction {
    NoReply,    // the frame is not taken: no action, no reply
    LoseStatus, // acted upon, reply lost
    Late,       // reply delayed by `value` ms
    Status,     // status byte replaced by `value`; acted upon only when it is a success status for the frame
    Notice,     // a '9' ... NUL notice (text `bytes`) goes out before the reply
    Flow,       // byte `value` (XON 0x11 / XOFF 0x13) before the reply and after its first byte
    Split,      // the reply goes out one byte at a time, `value` ms apart
    Merge,      // the reply is held back and goes out together with the next one
    Replace,    // the reply is replaced by `bytes` (no action)
    CrcError,   // block data fails its CRC check (0x21); a record fails its checksum (0x01);
                // a read-back record goes out with a wrong checksum
    Reset,      // the printer resets: for block data after `value` data bytes, else when the frame is complete
    FailEcho,   // the second byte of the echo pair is echoed wrong
    Chatter,    // in place of the reply, XON every `value` ms (20 by default) until the next byte comes in
};

struct Fault {
    Frame frame = Frame::BlockData;
    int occurrence = -1; // number of the frame among frames of its kind (from 0); -1 any
    int param = -1;      // frame parameter to match; -1 any
    int times = 1;       // firings left; -1 unlimited
    FaultAction action = FaultAction::NoReply;
    int value = 0;
    std::string bytes;
};

// Parses "KIND[#OCC][:PARAM][*TIMES]=ACTION[,VALUE]", for example
// "data#2=crc", "header#0=lose", "speed:48*-1=status,0x01", "query:40=none",
// "entry=notice,WAIT", "data#1=reset,1000". Frame kinds: init, identify,
// path, entry, exit, query, speed, echo, echoend, header, data, record,
// read, ack, readrec. Actions: none, lose, late, status, notice, flow, split, merge,
// replace (value as hex bytes), crc, reset, failecho, chatter.
bool ParseFault(const std::string& text, Fault& out, std::string* error = nullptr);

} // namespace sim
