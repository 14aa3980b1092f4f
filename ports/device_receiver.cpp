/*
 * Moves bytes from a descriptor into a ring buffer on a background thread, from which callers take
 * them at their own pace. Run is the producer and Take the consumer, with lock_ guarding the ring
 * between them. Start and Stop control the thread but leave the ring alone, so unread bytes
 * outlast a restart until FreeRing drops them.
 */
#include "ports/device_receiver.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace qv {

void DeviceReceiver::Start(int fd, int ringSize, int chunk, std::function<void(int)> onReceived, bool stream)
{
    // Assigning to a std::thread that is still joinable ends the program, so the previous one is
    // joined first.
    Stop();
    {
        std::lock_guard<std::mutex> lock(lock_);
        // An existing ring is kept with its contents, and ringSize is then ignored.
        if (!ring_)
            ring_ = std::make_unique<TQueueBuffer>(ringSize);
    }
    fd_ = fd;
    stop_ = false;
    thread_ = std::thread([this, chunk, cb = std::move(onReceived), stream] { Run(chunk, cb, stream); });
}

void DeviceReceiver::Stop()
{
    // Run sees the flag after its current wait, at most about 50 ms in poll. Not to be called from
    // onReceived, which runs on the very thread joined here.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

int DeviceReceiver::Take(void* buffer, int n)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (!ring_) {
        std::fill_n(static_cast<char*>(buffer), std::max(0, n), 0);
        return 0;
    }
    return ring_->GetBlock(buffer, n);
}

// Returns the bytes taken, 0 when the budget ran out, or -1 when the port closed meanwhile. The
// budget counts 10 ms sleeps, not clock time: 25 allows three sleeps and four attempts.
int DeviceReceiver::TakeWaiting(char* buffer, int n, std::int64_t budgetMs, const std::function<bool()>& stillOpen)
{
    std::int64_t waited = 0;
    for (;;) {
        const int got = Take(buffer, n);
        if (got > 0 || waited >= budgetMs)
            return got;
        CurrentHost().Pump();
        if (!stillOpen()) {
            std::fill_n(buffer, n, 0);
            return -1;
        }
        CurrentHost().Sleep(10);
        waited += 10;
    }
}

int DeviceReceiver::Count()
{
    std::lock_guard<std::mutex> lock(lock_);
    return ring_ ? static_cast<int>(ring_->Count()) : 0;
}

// Call only after Stop, since Run uses ring_ without checking that it exists.
void DeviceReceiver::FreeRing()
{
    std::lock_guard<std::mutex> lock(lock_);
    ring_.reset();
}

void DeviceReceiver::Run(int chunk, std::function<void(int)> onReceived, bool stream)
{
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max(1, chunk)));
    while (!stop_) {
        std::uint32_t room;
        {
            std::lock_guard<std::mutex> lock(lock_);
            // Takers can only add room after this, so a read limited to it always fits; with a
            // full ring the bytes wait in the device.
            room = ring_->Free();
        }
        const int fd = fd_;
        if (room == 0 || fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        pollfd q{fd, POLLIN, 0};
        const int r = poll(&q, 1, 50);
        if (stop_)
            return;
        if (r <= 0 || !(q.revents & POLLIN)) {
            if (r > 0 && stream)
                return; // hang-up or error on a socket: nothing more will come
            if (r > 0)  // hang-up or error: nothing to read, do not spin
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const ssize_t n = read(fd, buffer.data(), std::min<std::size_t>(buffer.size(), room));
        if (n > 0) {
            {
                std::lock_guard<std::mutex> lock(lock_);
                ring_->PutBlock(buffer.data(), static_cast<int>(n));
            }
            // Comes after the bytes are stored and the lock is released, so a woken reader finds
            // them.
            arrivals_.Notify();
            if (onReceived)
                onReceived(static_cast<int>(n));
        } else if (stream && (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))) {
            return; // the peer closed the connection, or it failed
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

} // namespace qv
