#pragma once
// The abstract printer port: the eleven operations through which the engine
// moves data, whatever the link (serial, parallel, USB, network).
#include <cstdint>
#include <functional>
#include <string>

#include "platform/wake_signal.h"

namespace qv {

// Read and write time-outs in milliseconds; a total for n bytes is Constant + Multiplier * n.
struct TTIMEOUTS {
    std::int32_t ReadTimeoutMultiplier = 0;
    std::int32_t ReadTimeoutConstant = 0;
    std::int32_t WriteTimeoutMultiplier = 0;
    std::int32_t WriteTimeoutConstant = 0;

    std::int64_t ReadTotal(int n) const
    {
        return std::int64_t(ReadTimeoutConstant) + std::int64_t(ReadTimeoutMultiplier) * n;
    }
    std::int64_t WriteTotal(int n) const
    {
        return std::int64_t(WriteTimeoutConstant) + std::int64_t(WriteTimeoutMultiplier) * n;
    }
};

class TQVCCC;

// nType 0: bytes sent, 1: bytes received.
using DebugPrintEvent = std::function<void(TQVCCC* sender, const char* pBuff, int rSize, int nType)>;
using ReceivedEvent = std::function<void(TQVCCC* sender, int nReceivedDataSize)>;
using NotifyEvent = std::function<void(TQVCCC* sender)>;

// Result codes shared by every port: 0 done, 1 not open (Write/Read) or
// device not opened (Open); other values are class-specific.
enum : int {
    kPortOk = 0,
    kPortNotOpen = 1,
};

class TQVCCC {
public:
    virtual ~TQVCCC() = default;

    virtual int Open() = 0;
    // `written`/`read` may be null; every return path sets it otherwise.
    virtual int Write(const char* data, int length, int* written) = 0;
    virtual int Read(char* buffer, int length, int* read) = 0;
    virtual int Close() = 0;
    virtual bool GetIsOpen() = 0;
    virtual bool GetIsOnLine() = 0;
    virtual int GetReceiveDataSize() = 0;
    // What a receive thread advances when bytes arrive; null when none runs.
    virtual const WakeSignal* ReceiveSignal() const { return nullptr; }
    // true: synchronous (no receive thread); takes effect at the next Open.
    virtual void SetRWMode(bool synchronous) = 0;
    virtual void SetDebugPrint(bool on) = 0;
    virtual bool Reset() = 0;
    virtual int GetDeviceType() = 0;

    TTIMEOUTS TIMEOUTS;
    int ReceiveBufferSize = 1024;
    // Why the last Open could not open the device its port names, in the
    // system's words; empty once an Open succeeded.
    std::string OpenFailure;

    DebugPrintEvent OnDebugPrint;
    ReceivedEvent OnReceived;
    NotifyEvent OnConnect;
    NotifyEvent OnDisconnect;

protected:
    // Raises OnDebugPrint when bound, the debug flag is set and bytes moved.
    void RaiseDebugPrint(const char* bytes, int size, int nType)
    {
        if (debugFlag_ && size > 0 && OnDebugPrint)
            OnDebugPrint(this, bytes, size, nType);
    }
    static void SetCount(int* count, int value)
    {
        if (count)
            *count = value;
    }
    // The checks a Write or Read starts with: a closed port answers
    // kPortNotOpen and nothing to move answers kPortOk, each with the count
    // set to 0; -1 lets the call go on.
    static int CheckTransfer(bool open, const void* bytes, int length, int* count)
    {
        if (open && length > 0 && bytes)
            return -1;
        SetCount(count, 0);
        return open ? kPortOk : kPortNotOpen;
    }

    bool synchronous_ = false;
    bool debugFlag_ = false;
};

} // namespace qv
