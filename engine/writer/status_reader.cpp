/*
 * Assembles printer replies from single bytes read off a port. ReadStatusReply takes its bytes
 * from ReadStatusByte, which drops flow bytes and, on links with queued replies, keeps the rest of
 * a chunk in the queue that StatusSource carries between calls. ReadByteRetry reads the port
 * directly, so it neither filters nor sees bytes waiting in that queue. Both pause between tries
 * with WaitForInput, which ends early when data arrives. DrainInput discards what the queue and
 * the port hold.
 */
#include "engine/writer/status_reader.h"

#include "engine/writer/commands.h"
#include "engine/writer/link_traits.h"
#include "platform/host.h"

namespace qv {
namespace {

constexpr int kRetryPause = 100; // ms between two read tries
constexpr int kPollStep = 2;     // ms between two looks at the port while pausing
// A block longer than the reply buffer is read on to its NUL, but not for ever.
constexpr std::uint32_t kMaxBlockBytes = 65536;

bool ReadOne(TQVCCC& port, std::uint8_t& b)
{
    char c = 0;
    int got = 0;
    int rc = port.Read(&c, 1, &got);
    if (rc != kPortOk || got != 1)
        return false;
    b = std::uint8_t(c);
    return true;
}

} // namespace

// Looks at the port at least once, even when ms is 0. False means the time ran out; the readers
// below ignore the answer and simply try again.
bool WaitForInput(TQVCCC& port, int ms)
{
    Host& host = CurrentHost();
    const WakeSignal* arrivals = port.ReceiveSignal();
    const std::int64_t end = host.NowMs() + ms;
    for (;;) {
        // Taken before the look, so bytes that come in between end the pause.
        const std::uint64_t seen = arrivals ? arrivals->Sequence() : 0;
        if (port.GetReceiveDataSize() > 0)
            return true;
        const std::int64_t left = end - host.NowMs();
        if (left <= 0)
            return false;
        const int step = int(left < kPollStep ? left : kPollStep);
        if (arrivals)
            host.SleepUnless(*arrivals, seen, step);
        else
            host.Sleep(step);
    }
}

int ReadStatusByte(const StatusSource& src)
{
    TQVCCC& port = *src.port;
    const LinkTraits& traits = TraitsOf(src.link);
    if (traits.queuedReplies && src.queue) {
        std::uint8_t b = 0;
        // Bytes left from an earlier chunk go first, or replies would come out of order.
        if (src.queue->Count() > 0 && src.queue->Get(b) == 1)
            return b;
        char local[256];
        for (int attempt = 1; attempt <= traits.replyByteTries; ++attempt) {
            int got = 0;
            port.Read(local, int(sizeof local), &got);
            // Flow bytes go; the reply bytes read with them stay.
            int kept = 0;
            for (int i = 0; i < got; ++i) {
                if (ClassifyStatusByte(std::uint8_t(local[i])) != 0)
                    local[kept++] = local[i];
            }
            // A chunk of flow byte, A, B is packed to A, B: both are queued, A is returned and B
            // waits for the next call. A chunk with nothing but flow bytes counts as a failed try.
            if (kept > 0) {
                src.queue->PutBlock(local, kept);
                src.queue->Get(b);
                return b;
            }
            if (attempt < traits.replyByteTries)
                WaitForInput(port, kRetryPause);
        }
        return -1;
    }
    // The serial link's 2 tries allow one pause of up to 100 ms; the parallel link's 11 allow ten,
    // about a second.
    const int tries = traits.replyByteTries;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        std::uint8_t b = 0;
        if (ReadOne(port, b) && ClassifyStatusByte(b) != 0)
            return b;
        if (attempt < tries)
            WaitForInput(port, kRetryPause);
    }
    return -1;
}

int ReadByteRetry(const StatusSource& src)
{
    for (int attempt = 1; attempt <= 11; ++attempt) {
        std::uint8_t b = 0;
        if (ReadOne(*src.port, b))
            return b;
        if (attempt < 11)
            WaitForInput(*src.port, kRetryPause);
    }
    return -1;
}

int ReadStatusReply(const StatusSource& src, std::uint8_t* buffer, std::uint32_t& length)
{
    int state = 0;
    std::uint32_t stored = 0;
    std::uint32_t seen = 0;
    for (;;) {
        int v = ReadStatusByte(src);
        // A reply that breaks off midway is dropped whole: the length becomes 0 although the
        // buffer may already hold some bytes.
        if (v < 0) {
            length = 0;
            return kReplyNone;
        }
        const std::uint8_t b = std::uint8_t(v);
        const int cls = ClassifyStatusByte(b);
        if (state == 0) {
            // The first byte's class decides the shape: 1 and 4 are complete replies in
            // themselves, 2 opens a four-byte reply and 3 a block that runs to its NUL. Other
            // bytes are skipped until one of these comes.
            switch (cls) {
            case 1:
            case 4:
                buffer[0] = b;
                length = 1;
                return cls;
            case 2:
            case 3:
                buffer[0] = b;
                stored = 1;
                seen = 1;
                state = cls;
                break;
            default: break;
            }
            continue;
        }
        if (cls == 0)
            continue; // a USB read may hand out flow bytes from its queue
        if (state == 2) {
            buffer[stored++] = b;
            if (stored == 4) {
                length = 4;
                return kReplyAutoStatus;
            }
            continue;
        }
        // Block: never store past the buffer; the NUL always ends it.
        ++seen;
        if (b == kNUL) {
            if (stored >= kReplyBufferSize)
                stored = kReplyBufferSize - 1;
            buffer[stored++] = b;
            // The length counts the NUL. For a block too long for the buffer it is
            // kReplyBufferSize, as the surplus bytes were read but not stored.
            length = stored;
            return kReplyBlock;
        }
        if (stored < kReplyBufferSize - 1)
            buffer[stored++] = b;
        if (seen > kMaxBlockBytes) {
            length = 0;
            return kReplyNone;
        }
    }
}

bool IsStatusReply(int kind, const std::uint8_t* reply, std::uint32_t length)
{
    // The length is tested before the bytes, so reply[2] is read only when it was filled. The
    // middle byte may have any value.
    return kind == kReplyBlock && length == 3 && reply[0] == '1' && reply[2] == kNUL;
}

void DrainInput(const StatusSource& src)
{
    if (src.queue)
        src.queue->Clear();
    // With 64 rounds of at most 1024 bytes, one call drops no more than 65536 bytes from the port.
    char sink[1024];
    // A chattering printer must not hold the caller here.
    for (int round = 0; round < 64 && src.port->GetReceiveDataSize() > 0; ++round) {
        int got = 0;
        src.port->Read(sink, int(sizeof sink), &got);
        if (got <= 0)
            break;
    }
}

} // namespace qv
