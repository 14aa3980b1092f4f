#pragma once
// The simulated boot-loader printer behind a pseudo-terminal. A thread holds
// the master side; the program under test opens the slave path like a serial
// port. The thread reads the slave's line settings from the master (Linux
// shares one termios between them), garbles bytes while the program's speed
// differs from the printer's, and can pace bytes at the line rate.
//
// A Linux pty keeps the speed, PARODD and CSTOPB the program sets but clears
// PARENB and forces CS8, so odd parity is seen, while none and even cannot be
// told apart: both count as matching a printer at none or even.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sim/bootloader/boot_printer.h"

namespace sim {

// A clock that a test moves on its own thread (for example from FakeHost's
// onSleep) while the pty thread reads it: gives the printer virtual time.
class SharedClock {
public:
    void Set(std::int64_t nowMs) { now_.store(nowMs); }
    std::int64_t Now() const { return now_.load(); }
    std::function<std::int64_t()> Fn() const
    {
        return [this] { return Now(); };
    }

private:
    std::atomic<std::int64_t> now_{0};
};

struct PtyOptions {
    // Bytes cross at the line rate in both directions: the printer takes the
    // program's bytes from the pty only as fast as the line would carry them,
    // so a long write lasts (beyond what the pty buffers) as long as on a line.
    bool pace = false;
    // The printer's clock (late replies, restart, frame time-out); real
    // monotonic milliseconds when empty. Called on the pty thread.
    std::function<std::int64_t()> clock;
};

// The program's line settings as the master sees them; bitsPerByte counts
// start, data, parity and stop bits. Parity -1: none or even (not visible).
struct SeenLine {
    int baud = 0;
    int parity = -1;
    int bitsPerByte = 10;
};

SeenLine ReadSeenLine(int fd);
bool LineMatches(const SeenLine& seen, const LineParams& printer);

class PtyPrinter {
public:
    explicit PtyPrinter(BootOptions options = {}, PtyOptions pty = {});
    ~PtyPrinter();
    PtyPrinter(const PtyPrinter&) = delete;
    PtyPrinter& operator=(const PtyPrinter&) = delete;

    // Creates the pty (slave set raw at the printer's speed) and starts the thread.
    bool Start(std::string* error = nullptr);
    void Stop();
    const std::string& SlavePath() const { return slavePath_; }

    // Runs `f` on the printer under the thread's lock (flash, log, faults).
    template <class F>
    decltype(auto) With(F&& f)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(printer_);
    }
    // The interface reset line.
    void ResetLine();
    SeenLine HostLine() const { return ReadSeenLine(master_); }

private:
    void Loop();
    std::int64_t Now() const;

    BootPrinter printer_;
    PtyOptions pty_;
    std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int master_ = -1;
    std::string slavePath_;
};

} // namespace sim
