/*
 * Stands in for a real port by handing out bytes at the virtual times a test gave them. Arrive
 * queues bytes with their due time, and Read and Available look only at those already due on the
 * current host's clock. Frames the engine writes are collected and passed to an optional callback,
 * which can queue the answer. A host must be current before the port is used.
 */
#pragma once
// A port whose incoming bytes are scripted at virtual times, for the reader
// tables. Reads that find nothing cost the port's read time-out in virtual time.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/host.h"
#include "ports/qvccc.h"

namespace qv::testing_support {

class ScriptPort : public TQVCCC {
public:
    // Bytes that become readable `afterMs` from now.
    void Arrive(const std::string& bytes, int afterMs = 0)
    {
        // Delays count from this call. The queue is read strictly from the front, so calls must
        // come in order of due time; an entry due later holds back those queued behind it.
        const std::int64_t at = CurrentHost().NowMs() + afterMs;
        for (char c : bytes)
            incoming_.push_back({at, std::uint8_t(c)});
    }
    // Called with every frame written; may script the answer.
    std::function<void(const std::string& frame)> onWrite;
    std::string written;
    int reads = 0;
    bool opened = false;

    int Open() override
    {
        opened = true;
        return kPortOk;
    }
    int Write(const char* data, int length, int* count) override
    {
        if (!opened) {
            SetCount(count, 0);
            return kPortNotOpen;
        }
        const std::string frame(data, std::size_t(length));
        written += frame;
        SetCount(count, length);
        if (onWrite)
            onWrite(frame);
        return kPortOk;
    }
    int Read(char* buffer, int length, int* count) override
    {
        ++reads;
        if (!opened) {
            SetCount(count, 0);
            return kPortNotOpen;
        }
        // An empty read costs the whole time-out. The clock is read again afterwards, so bytes
        // that fell due during the sleep are still returned by this call.
        if (Available() == 0 && TIMEOUTS.ReadTimeoutConstant > 0)
            CurrentHost().Sleep(TIMEOUTS.ReadTimeoutConstant);
        int n = 0;
        const std::int64_t now = CurrentHost().NowMs();
        while (n < length && !incoming_.empty() && incoming_.front().at <= now) {
            buffer[n++] = char(incoming_.front().byte);
            incoming_.pop_front();
        }
        SetCount(count, n);
        // A short read returns 2 even when some bytes came; the count tells how many.
        return n == length ? kPortOk : 2;
    }
    int Close() override
    {
        // Queued bytes survive a close and can be read after the port is opened again.
        opened = false;
        return kPortOk;
    }
    bool GetIsOpen() override { return opened; }
    bool GetIsOnLine() override { return opened; }
    int GetReceiveDataSize() override { return Available(); }
    void SetRWMode(bool synchronous) override { synchronous_ = synchronous; }
    void SetDebugPrint(bool on) override { debugFlag_ = on; }
    bool Reset() override { return false; }
    int GetDeviceType() override { return 0; }

    int Available() const
    {
        const std::int64_t now = CurrentHost().NowMs();
        int n = 0;
        for (const auto& e : incoming_) {
            if (e.at > now)
                break;
            ++n;
        }
        return n;
    }
    // Unlike Available, this also counts bytes that are not due yet.
    std::size_t Pending() const { return incoming_.size(); }

private:
    struct Timed {
        std::int64_t at;
        std::uint8_t byte;
    };
    std::deque<Timed> incoming_;
};

} // namespace qv::testing_support
