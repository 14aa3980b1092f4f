#include "sim/bootloader/pty_printer.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "platform/host.h"
#include "ports/line_speed.h"
#include "sim/bootloader/in_process_port.h"
#include "sim/common/pty_open.h"

namespace sim {

namespace {
std::int64_t MonotonicUs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}
} // namespace

SeenLine ReadSeenLine(int fd)
{
    SeenLine seen;
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0)
        return seen;
    seen.baud = std::max(0, qv::GetLineSpeed(fd));
    seen.parity = (t.c_cflag & PARODD) ? 1 : -1;
    int data = 8;
    switch (t.c_cflag & CSIZE) {
    case CS5: data = 5; break;
    case CS6: data = 6; break;
    case CS7: data = 7; break;
    default: break;
    }
    seen.bitsPerByte =
        1 + data + ((t.c_cflag & PARENB) || (t.c_cflag & PARODD) ? 1 : 0) + ((t.c_cflag & CSTOPB) ? 2 : 1);
    return seen;
}

bool LineMatches(const SeenLine& seen, const LineParams& printer)
{
    if (seen.baud != printer.baud)
        return false;
    if (seen.parity == 1)
        return printer.parity == 1;
    return printer.parity == 0 || printer.parity == 2;
}

PtyPrinter::PtyPrinter(BootOptions options, PtyOptions pty) : printer_(std::move(options)), pty_(std::move(pty))
{
}

PtyPrinter::~PtyPrinter()
{
    Stop();
}

std::int64_t PtyPrinter::Now() const
{
    return pty_.clock ? pty_.clock() : qv::MonotonicMs();
}

bool PtyPrinter::Start(std::string* error)
{
    PtyEnds ends;
    if (!OpenPty(ends, error))
        return false;
    master_ = ends.master;
    slavePath_ = ends.slavePath;
    // At the printer's speed, so a program that opens the port first sees a quiet line.
    termios t{};
    ::tcgetattr(ends.slave, &t);
    t.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(ends.slave, TCSANOW, &t);
    qv::SetLineSpeed(ends.slave, printer_.Line().baud);
    ::close(ends.slave);
    stop_ = false;
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void PtyPrinter::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

void PtyPrinter::ResetLine()
{
    std::lock_guard<std::mutex> lock(mutex_);
    printer_.ResetLine(Now());
}

void PtyPrinter::Loop()
{
    std::string rx, tx;
    double rxCredit = 0, txCredit = 0;
    std::int64_t lastReal = MonotonicUs();
    // Paced: bytes the program wrote that the line has not carried yet. They
    // stay in the pty, so the program's write lasts as long as on a line.
    bool inputWaiting = false;
    char buf[4096];
    while (!stop_) {
        int timeout = 5;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::int64_t next = printer_.NextReadyAt();
            if (next >= 0 && !pty_.clock)
                timeout = int(std::clamp<std::int64_t>(next - Now(), 0, 5));
        }
        timespec wait{timeout / 1000, long(timeout % 1000) * 1000000L};
        if (pty_.pace && (inputWaiting || !rx.empty() || !tx.empty()))
            wait = {0, 100000}; // a byte at 115200 bit/s lasts 87 us
        // Paced input already waiting is taken by the line's clock below, not as it comes.
        const short in = pty_.pace && inputWaiting ? 0 : POLLIN;
        pollfd p{master_, short(in | (tx.empty() ? 0 : POLLOUT)), 0};
        int pr = ::ppoll(&p, 1, &wait, nullptr);
        bool hangup = pr > 0 && (p.revents & (POLLHUP | POLLERR));
        if (!pty_.pace && pr > 0 && (p.revents & POLLIN) && !hangup) {
            for (;;) {
                ssize_t n = ::read(master_, buf, sizeof buf);
                if (n <= 0)
                    break;
                rx.append(buf, std::size_t(n));
            }
        }
        if (hangup) {
            // No program holds the slave: what was queued for it is lost.
            tx.clear();
            ::usleep(2000);
        }

        std::int64_t real = MonotonicUs();
        SeenLine seen = ReadSeenLine(master_);
        double perUs = seen.baud > 0 ? double(seen.baud) / seen.bitsPerByte / 1e6 : 1e9;
        double gained = double(real - lastReal) * perUs;
        lastReal = real;
        if (pty_.pace) {
            int waiting = 0;
            inputWaiting = !hangup && ::ioctl(master_, FIONREAD, &waiting) == 0 && waiting > 0;
        }
        // An idle line saves nothing up: a byte is across one byte time after
        // it was sent, however long the line was quiet before.
        rxCredit = rx.empty() && !inputWaiting ? 0.0 : rxCredit + gained;
        txCredit = tx.empty() ? 0.0 : txCredit + gained;
        if (inputWaiting) {
            // Only what the line has carried by now leaves the pty.
            std::size_t room = std::size_t(rxCredit) > rx.size() ? std::size_t(rxCredit) - rx.size() : 0;
            while (room > 0) {
                ssize_t n = ::read(master_, buf, std::min(room, sizeof buf));
                if (n <= 0)
                    break;
                rx.append(buf, std::size_t(n));
                room -= std::size_t(n);
            }
        }

        std::size_t deliver = rx.size();
        if (pty_.pace)
            deliver = std::min(deliver, std::size_t(rxCredit));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::int64_t now = Now();
            printer_.Poll(now);
            if (deliver > 0) {
                std::string bytes = rx.substr(0, deliver);
                bool same = LineMatches(seen, printer_.Line());
                printer_.Receive(same ? bytes : GarbleBytes(bytes), now);
            }
            for (OutputChunk& c : printer_.TakeReady(now))
                tx += LineMatches(seen, c.line) ? c.bytes : GarbleBytes(c.bytes);
        }
        if (deliver > 0) {
            rx.erase(0, deliver);
            if (pty_.pace)
                rxCredit -= double(deliver);
        }

        if (!tx.empty() && !hangup) {
            std::size_t n = tx.size();
            if (pty_.pace)
                n = std::min(n, std::size_t(txCredit));
            if (n > 0) {
                ssize_t w = ::write(master_, tx.data(), n);
                if (w > 0) {
                    tx.erase(0, std::size_t(w));
                    if (pty_.pace)
                        txCredit -= double(w);
                }
            }
        }
    }
}

} // namespace sim
