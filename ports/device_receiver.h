#pragma once
// The receive thread of the parallel and USB ports in threaded mode and of the
// network port's connection: it moves what the device sends into the ring,
// taking only what fits (the rest waits in the device), and raises OnReceived
// outside the lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/wake_signal.h"
#include "ports/queue_buffer.h"

namespace qv {

class DeviceReceiver {
public:
    ~DeviceReceiver() { Stop(); }

    // Creates the ring on first use; reads at most `chunk` bytes at a time.
    // `stream` (a socket): the peer's end of stream or an error ends the
    // thread, as nothing more can come; a device is read on regardless.
    void Start(int fd, int ringSize, int chunk, std::function<void(int)> onReceived, bool stream = false);
    // Asks the thread to stop and joins it. The ring stays until FreeRing.
    void Stop();
    // The descriptor read from now on (the USB port's current interface).
    void SetFd(int fd) { fd_ = fd; }

    int Take(void* buffer, int n); // ring's GetBlock under the lock; 0 without a ring
    // A threaded port's Read: takes what came, waiting up to `budgetMs` in
    // 10 ms steps with the host pumped between them. When `stillOpen` answers
    // false after a pump (a handler closed the port) the buffer is zeroed and
    // -1 answered.
    int TakeWaiting(char* buffer, int n, std::int64_t budgetMs, const std::function<bool()>& stillOpen);
    int Count();
    void FreeRing();
    // Moves on with every read that put bytes into the ring.
    const WakeSignal& Arrivals() const { return arrivals_; }

private:
    void Run(int chunk, std::function<void(int)> onReceived, bool stream);

    std::mutex lock_;
    std::unique_ptr<TQueueBuffer> ring_;
    std::atomic<int> fd_{-1};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    WakeSignal arrivals_;
};

} // namespace qv
