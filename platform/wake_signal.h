#pragma once
// A counter that a receive thread advances when bytes arrive, so a waiting
// reader wakes at once instead of on its next poll.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qv {

class WakeSignal {
public:
    std::uint64_t Sequence() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return sequence_;
    }
    void Notify()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++sequence_;
        }
        changed_.notify_all();
    }
    // Waits up to `ms` for the counter to move past `seen`; true when it did.
    bool WaitPast(std::uint64_t seen, int ms) const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return sequence_ != seen; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::uint64_t sequence_ = 0;
};

} // namespace qv
