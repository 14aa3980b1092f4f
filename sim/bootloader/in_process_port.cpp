/*
 * Joins a caller's Read and Write directly to the printer object without a thread, so calls
 * through this port move the printer on at the host's clock time. Write hands bytes over; Pull
 * gathers due replies into rx_, which Read and GetReceiveDataSize draw on. Bytes are garbled in
 * either direction while the two ends' line settings differ.
 */
#include "sim/bootloader/in_process_port.h"

#include <algorithm>
#include <cstring>

#include "platform/host.h"

namespace sim {

// Flipping all eight bits changes every byte value: 0x41 arrives as 0xBE.
std::string GarbleBytes(const std::string& bytes)
{
    std::string out = bytes;
    for (char& c : out)
        c = char(std::uint8_t(c) ^ 0xFF);
    return out;
}

int InProcessPort::Open()
{
    if (openResult != qv::kPortOk)
        return openResult;
    open_ = true;
    return qv::kPortOk;
}

int InProcessPort::Close()
{
    open_ = false;
    return qv::kPortOk;
}

bool InProcessPort::Reset()
{
    printer_.ResetLine(qv::CurrentHost().NowMs());
    return true;
}

void InProcessPort::Pull(std::int64_t now)
{
    // Each chunk carries the settings it was sent with, so a reply sent before the printer changed
    // speed is still judged by the old speed.
    for (OutputChunk& c : printer_.TakeReady(now))
        rx_ += c.line == hostLine_ ? c.bytes : GarbleBytes(c.bytes);
}

int InProcessPort::Write(const char* data, int length, int* written)
{
    if (!open_) {
        SetCount(written, 0);
        return qv::kPortNotOpen;
    }
    if (length <= 0) {
        SetCount(written, 0);
        return qv::kPortOk;
    }
    qv::Host& host = qv::CurrentHost();
    // At 9600 baud, 960 bytes cost 960 * 10000 / 9600 = 1000 ms, spent before the printer sees any
    // of them.
    if (paceWrites && hostLine_.baud > 0)
        host.Sleep(int(std::int64_t(length) * 10000 / hostLine_.baud));
    std::string bytes(data, std::size_t(length));
    std::int64_t now = host.NowMs();
    // Poll comes first because a restart that ends by now can change the line settings compared
    // next.
    printer_.Poll(now);
    printer_.Receive(printer_.Line() == hostLine_ ? bytes : GarbleBytes(bytes), now);
    RaiseDebugPrint(data, length, 0);
    SetCount(written, length);
    return qv::kPortOk;
}

int InProcessPort::Read(char* buffer, int length, int* read)
{
    if (!open_) {
        SetCount(read, 0);
        return qv::kPortNotOpen;
    }
    if (length <= 0) {
        SetCount(read, 0);
        return qv::kPortOk;
    }
    qv::Host& host = qv::CurrentHost();
    std::int64_t now = host.NowMs();
    std::int64_t deadline =
        now + std::min<std::int64_t>(std::max<std::int64_t>(0, TIMEOUTS.ReadTotal(length)), maxReadWaitMs);
    Pull(now);
    while (rx_.size() < std::size_t(length) && now < deadline) {
        std::int64_t next = printer_.NextReadyAt();
        // Wakes at the next due reply or the deadline, at least 1 ms ahead so that each pass
        // advances time.
        std::int64_t until = (next >= 0 && next < deadline) ? std::max(next, now + 1) : deadline;
        host.Sleep(int(until - now));
        std::int64_t after = host.NowMs();
        now = after > now ? after : until; // a host whose clock stands still must not spin
        Pull(now);
    }
    int n = int(std::min(rx_.size(), std::size_t(length)));
    std::memcpy(buffer, rx_.data(), std::size_t(n));
    rx_.erase(0, std::size_t(n));
    RaiseDebugPrint(buffer, n, 1);
    SetCount(read, n);
    return n == length ? qv::kPortOk : 2; // 2: fewer bytes than asked, as every port answers
}

int InProcessPort::GetReceiveDataSize()
{
    if (!open_)
        return 0;
    Pull(qv::CurrentHost().NowMs());
    return int(rx_.size());
}

} // namespace sim
