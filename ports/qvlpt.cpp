/*
 * Opens a parallel port device, moves bytes through it and closes it again. Open fixes the mode
 * last chosen with SetRWMode, and Write and Read then either work on the device directly or allow
 * for handlers and the receiver's ring. Handlers may close or reopen the port during a threaded
 * wait, so Open and Close both change generation_, which the waiting call compares with the value
 * it started with.
 */
#include "ports/qvlpt.h"

#include <cerrno>
#include <string>

#include "platform/host.h"
#include "platform/port_map.h"
#include "ports/device_file.h"
#include "ports/open_failure.h"

namespace qv {

namespace {
constexpr int kLptReadIntervalMs = 1;
constexpr int kLptMinWriteConstant = 2000;
constexpr int kLptThreadChunk = 32;
} // namespace

TQVLPT::TQVLPT()
{
    ReceiveBufferSize = 1024;
    TIMEOUTS = {0, 1000, 0, 2000};
}

TQVLPT::~TQVLPT()
{
    Close();
}

bool TQVLPT::SetTimeouts()
{
    if (TIMEOUTS.WriteTimeoutConstant < kLptMinWriteConstant)
        TIMEOUTS.WriteTimeoutConstant = kLptMinWriteConstant;
    return true;
}

// Port 0 resolves LPT1. An unmapped or negative port answers 1 with OpenFailure empty; the text is
// filled only when OpenDevice fails, and errno has to be read before another call can change it.
int TQVLPT::Open()
{
    if (fd_ >= 0)
        return 0;
    OpenFailure.clear();
    const auto path = ResolveLpt(Port + 1);
    if (!path || Port < 0)
        return 1;
    const int fd = OpenDevice(*path, true);
    if (fd < 0) {
        OpenFailure = OpenFailureText(*path, errno);
        return 1;
    }
    if (!SetTimeouts()) {
        int f = fd;
        CloseDevice(f);
        return 2;
    }
    fd_ = fd;
    ++generation_;
    // A later SetRWMode takes effect at the next Open, so the transfers and Close keep matching
    // the receiver that was or wasn't started here.
    threaded_ = !synchronous_;
    if (threaded_)
        receiver_.Start(fd_, ReceiveBufferSize, kLptThreadChunk, [this](int n) {
            if (OnReceived && fd_ >= 0)
                OnReceived(this, n);
        });
    if (OnConnect)
        OnConnect(this);
    return 0;
}

int TQVLPT::Close()
{
    if (fd_ < 0)
        return 0;
    // The receiver is stopped before the descriptor closes, so it can't go on reading from a
    // closed or reused number.
    if (threaded_) {
        receiver_.Stop();
        receiver_.FreeRing();
    }
    CloseDevice(fd_);
    ++generation_;
    if (OnDisconnect)
        OnDisconnect(this);
    return 0;
}

int TQVLPT::Write(const char* data, int length, int* written)
{
    if (const int early = CheckTransfer(fd_ >= 0, data, length, written); early >= 0)
        return early;
    int error = 0;
    int sent;
    if (threaded_) {
        // A handler that closes and reopens the port leaves fd_ valid again; only the changed
        // generation reveals that this transfer's port is gone.
        const unsigned generation = generation_;
        sent = DeviceWrite(
            fd_, data, length, static_cast<int>(TIMEOUTS.WriteTotal(length)),
            [&] {
                CurrentHost().Pump();
                return fd_ >= 0 && generation_ == generation;
            },
            error);
        if (sent == 0 && error != 0) {
            SetCount(written, 0);
            return 4; // failed at once
        }
    } else {
        sent = DeviceWrite(fd_, data, length, static_cast<int>(TIMEOUTS.WriteTotal(length)), nullptr, error);
    }
    // The pump above may have closed the port; the bytes already sent are still counted, but no
    // debug output is raised.
    if (fd_ >= 0)
        RaiseDebugPrint(data, sent, 0);
    SetCount(written, sent);
    return sent == length ? 0 : 3;
}

int TQVLPT::Read(char* buffer, int length, int* read)
{
    if (const int early = CheckTransfer(fd_ >= 0, buffer, length, read); early >= 0)
        return early;
    int got = 0;
    if (!threaded_) {
        int error = 0;
        got = DeviceRead(fd_, buffer, length, static_cast<int>(TIMEOUTS.ReadTotal(length)), kLptReadIntervalMs, error);
    } else {
        const unsigned generation = generation_;
        got = receiver_.TakeWaiting(buffer, length, TIMEOUTS.ReadTotal(length),
                                    [&] { return fd_ >= 0 && generation_ == generation; });
        if (got < 0) { // closed by a handler meanwhile
            SetCount(read, 0);
            return 1;
        }
    }
    RaiseDebugPrint(buffer, got, 1);
    SetCount(read, got);
    return got == length ? 0 : 2;
}

void TQVLPT::Find(int list[4])
{
    // Lists the ports whose device exists, without opening any: a port that
    // another program holds is still present, and nothing is disturbed.
    SetRWMode(true);
    // With only LPT1 and LPT3 present the list becomes 0, -1, 2, -1.
    for (int i = 0; i < 4; ++i)
        list[i] = PortExists("LPT" + std::to_string(i + 1)) ? i : -1;
}

} // namespace qv
