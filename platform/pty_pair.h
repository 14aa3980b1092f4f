/*
 * Holds the master end of a pseudo-terminal for the lifetime of a PtyPair and moves raw bytes
 * across it. The constructor opens it and cannot report failure, so Ok comes before any transfer;
 * Send and Receive then block the calling thread.
 */
#pragma once
// A pseudo-terminal for port tests: the test holds the master, the code under
// test opens the slave by its path like any serial device.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/pty_master.h"

namespace qv::testing_support {

class PtyPair {
public:
    PtyPair() { master_ = OpenPtyMaster(slave_); }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0 && !slave_.empty(); }
    int Master() const { return master_; }
    const std::string& SlavePath() const { return slave_; }
    void CloseMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        // Marks the master as closed, so the destructor does not close a descriptor number that
        // may since have been reused.
        master_ = -1;
    }

    bool Send(const std::vector<unsigned char>& bytes)
    {
        // write may take only part of the bytes, so the rest is offered again from done.
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (w <= 0)
                return false;
            done += static_cast<std::size_t>(w);
        }
        return true;
    }

    // Collects n bytes from the master, or what came by the deadline.
    std::vector<unsigned char> Receive(std::size_t n, int timeoutMs = 5000)
    {
        std::vector<unsigned char> out;
        // One deadline covers the whole call, so bytes that trickle in do not extend the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                break;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            unsigned char buf[512];
            // Never asks for more than is still wanted: with n = 600 and 512 bytes in hand, the
            // next read takes at most 88.
            const ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - out.size()));
            if (r <= 0)
                break;
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }

private:
    int master_ = -1;
    std::string slave_;
};

inline std::vector<unsigned char> AllByteValues()
{
    std::vector<unsigned char> v(256);
    for (int i = 0; i < 256; ++i)
        v[i] = static_cast<unsigned char>(i);
    return v;
}

} // namespace qv::testing_support
