#pragma once
// How the engine drives each link: the values in which the four differ.
#include "engine/link.h"

namespace qv {

// What a printer restart does to the link.
enum class RestartKind {
    Waits,      // the line stays: the engine pauses, then asks again
    Reconnects, // the port goes away with the printer and is opened again
    Board,      // the network board restarts too, and is reset and reconnected
};

struct LinkTraits {
    // Component time-outs that the engine sets before it opens the port
    // (false: the component keeps its own).
    bool engineTimeouts;
    int readTimeoutMs;
    int writeTimeoutMs;    // serial: the base; slow lines get more
    bool synchronousReads; // false: the component's receive thread fills a ring
    int statusPollMs;      // WaitStatus: longest pause between two looks at the port
    int replyByteTries;    // reads of a reply byte, 100 ms apart, before it counts as missing
    bool queuedReplies;    // a read hands out a whole chunk; the rest waits in the engine's queue
    int testOpenTries;     // the identification's tries to open the port
    // A line with a speed: the speed sets the write budget and may be
    // negotiated (speed change proved by the echo test).
    bool lineSpeed;
    RestartKind restart;
    // A printer restart can come from the link's interface reset line. The
    // kernel's USB printer driver has no such reset: a USB printer left in its
    // boot loader stays there.
    bool resetLine;
    // Reconnect attempts after a restart; 0: a quarter of the run's budget.
    int reconnectAttempts;
};

const LinkTraits& TraitsOf(Link link);

} // namespace qv
