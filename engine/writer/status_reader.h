#pragma once
// Readers of the printer's replies on the engine's current port.
#include <cstdint>

#include "engine/link.h"
#include "ports/queue_buffer.h"
#include "ports/qvccc.h"

namespace qv {

inline constexpr int kReplyBufferSize = 1024;

// The port a reply is read from; the retry counts of the readers depend on
// its link. `queue` holds bytes of a USB read not yet handed out.
struct StatusSource {
    TQVCCC* port = nullptr;
    Link link = Link::Serial;
    TQueueBuffer* queue = nullptr;
};

// Waits up to `ms` for received bytes, ending as soon as the port reports
// some (at once where its receive thread signals them).
// Answers true when bytes are waiting.
bool WaitForInput(TQVCCC& port, int ms);

// The next reply byte that is not XON or XOFF, or -1 when none arrives.
int ReadStatusByte(const StatusSource& src);
// The next byte as received (XON and XOFF included), or -1 when none arrives.
int ReadByteRetry(const StatusSource& src);
// Reads one reply into `buffer` (kReplyBufferSize bytes) and answers its kind
// (kReplyNone..kReplyByte); `length` gets the bytes stored.
int ReadStatusReply(const StatusSource& src, std::uint8_t* buffer, std::uint32_t& length);

// A status reply: the three-byte block '1', status, NUL.
bool IsStatusReply(int kind, const std::uint8_t* reply, std::uint32_t length);

// Drops whatever the port holds now (bounded) and the USB reply queue.
void DrainInput(const StatusSource& src);

} // namespace qv
