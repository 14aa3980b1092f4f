#include "ports/serial_line.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/host.h"
#include "ports/line_speed.h"

namespace qv {

namespace {

bool NoModemLines(int err)
{
    return err == ENOTTY || err == EINVAL;
}

// Unix98 pseudo-terminal slaves (majors 136..143) have no wire: their driver
// forces 8 data bits and clears the parity enable whatever is asked.
bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

// Waits for `events` on fd until the deadline; answers poll's revents, 0 at the deadline, -1 on error.
int WaitFor(int fd, short events, std::int64_t deadline)
{
    for (;;) {
        const std::int64_t left = deadline - MonotonicMs();
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::clamp<std::int64_t>(left, 0, 1 << 30)));
        if (r > 0)
            return p.revents;
        if (r == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

} // namespace

std::int64_t LineTimeMs(const LineSettings& s, std::int64_t n)
{
    if (s.baud <= 0 || n <= 0)
        return 0;
    const int bits = 1 + s.dataBits + (s.parity ? 1 : 0) + (s.stopBits == 0 ? 1 : 2);
    return (n * bits * 1000 + s.baud - 1) / s.baud;
}

SerialLine::~SerialLine()
{
    Close();
}

bool SerialLine::Open(const std::string& path, std::string* error, int* errorNumber)
{
    auto fail = [&](const char* what, int err) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(err);
        if (errorNumber)
            *errorNumber = err;
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return false;
    };
    if (fd_ >= 0)
        return fail("already open", EBUSY);
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return fail(path.c_str(), errno);
    // TIOCEXCL keeps other programs out, except root; the lock is what two
    // of our own opens (Kalvane and Romburn, or two components) meet on.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        return fail("in use", errno == EWOULDBLOCK ? EBUSY : errno);
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0)
        return fail("not a serial line", errno);
    // Root passes another program's TIOCEXCL: ask whether one is set.
    int exclusive = 0;
    if (::ioctl(fd_, TIOCGEXCL, &exclusive) == 0 && exclusive)
        return fail("in use", EBUSY);
    if (::ioctl(fd_, TIOCEXCL) != 0)
        return fail("exclusive use", errno);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // VMIN 1 on a non-blocking descriptor: "nothing yet" is EAGAIN, so 0 means hang-up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0)
        return fail("raw mode", errno);
    Purge();
    return true;
}

void SerialLine::Close()
{
    if (fd_ < 0)
        return;
    LineSettings s;
    const std::int64_t waitMs = Current(s) ? LineTimeMs(s, OutputCount()) + 500 : 500;
    Drain(static_cast<int>(std::min<std::int64_t>(waitMs, 60000)));
    // Whatever could not leave (flow held) is dropped, so close never waits on the driver.
    Purge();
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

bool SerialLine::Apply(const LineSettings& s)
{
    if (fd_ < 0)
        return false;
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0)
        return false;

    tio.c_cflag &= ~CSIZE;
    switch (s.dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    case 8: tio.c_cflag |= CS8; break;
    default: return false;
    }

    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (s.parity) {
    case 0: break;
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: return false;
    }

    // The UART sends 1.5 stop bits for CSTOPB with 5 data bits, 2 otherwise.
    switch (s.stopBits) {
    case 0: tio.c_cflag &= ~CSTOPB; break;
    case 1:
        if (s.dataBits != 5)
            return false;
        tio.c_cflag |= CSTOPB;
        break;
    case 2:
        if (s.dataBits == 5)
            return false;
        tio.c_cflag |= CSTOPB;
        break;
    default: return false;
    }

    if (s.rtsCts)
        tio.c_cflag |= CRTSCTS;
    else
        tio.c_cflag &= ~CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (s.xonXoff)
        tio.c_iflag |= IXON | IXOFF;
    tio.c_cc[VSTART] = static_cast<cc_t>(s.xonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(s.xoffChar);

    // A pty drops the parity enable; when that was the only change, nothing
    // took and tcsetattr says EINVAL although the line is as a pty can be.
    // The read-back below still judges the frame.
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0 && !(errno == EINVAL && IsPseudoTerminal(fd_)))
        return false;
    if (!SetLineSpeed(fd_, s.baud))
        return false;
    // tcsetattr answers success when any part applied: check the frame took.
    termios now{};
    if (::tcgetattr(fd_, &now) != 0)
        return false;
    tcflag_t cflagMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    if (IsPseudoTerminal(fd_))
        cflagMask &= ~(CSIZE | PARENB);
    const tcflag_t iflagMask = IXON | IXOFF;
    return (now.c_cflag & cflagMask) == (tio.c_cflag & cflagMask)
        && (now.c_iflag & iflagMask) == (tio.c_iflag & iflagMask);
}

bool SerialLine::Current(LineSettings& out) const
{
    return fd_ >= 0 && SettingsOf(fd_, out);
}

bool SerialLine::SettingsOf(int fd, LineSettings& out)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    const int speed = GetLineSpeed(fd);
    if (speed < 0)
        return false;
    LineSettings s;
    s.baud = speed;
    switch (tio.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
    }
    if (!(tio.c_cflag & PARENB))
        s.parity = 0;
    else if (tio.c_cflag & CMSPAR)
        s.parity = (tio.c_cflag & PARODD) ? 3 : 4;
    else
        s.parity = (tio.c_cflag & PARODD) ? 1 : 2;
    if (tio.c_cflag & CSTOPB)
        s.stopBits = s.dataBits == 5 ? 1 : 2;
    else
        s.stopBits = 0;
    s.rtsCts = (tio.c_cflag & CRTSCTS) != 0;
    s.xonXoff = (tio.c_iflag & (IXON | IXOFF)) != 0;
    s.xonChar = tio.c_cc[VSTART];
    s.xoffChar = tio.c_cc[VSTOP];
    out = s;
    return true;
}

int SerialLine::Write(const void* data, int n, int timeoutMs, int* partial)
{
    if (partial)
        *partial = 0;
    if (fd_ < 0)
        return -1;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::int64_t deadline = MonotonicMs() + std::max(timeoutMs, 0);
    int done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd_, bytes + done, static_cast<size_t>(n - done));
        if (w > 0) {
            done += static_cast<int>(w);
            if (partial)
                *partial = done;
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno != EAGAIN)
            return -1;
        const int ev = WaitFor(fd_, POLLOUT, deadline);
        if (ev < 0 || (ev & (POLLERR | POLLNVAL)))
            return -1;
        if (ev == 0)
            break; // deadline
    }
    return done;
}

int SerialLine::Read(void* buffer, int n, int totalTimeoutMs, int intervalMs, int* partial)
{
    if (partial)
        *partial = 0;
    if (fd_ < 0)
        return -1;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::int64_t deadline = MonotonicMs() + std::max(totalTimeoutMs, 0);
    int got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd_, bytes + got, static_cast<size_t>(n - got));
        if (r > 0) {
            got += static_cast<int>(r);
            if (partial)
                *partial = got;
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0 || (r < 0 && errno != EAGAIN))
            return -1; // hang-up (VMIN is 1) or I/O error
        std::int64_t until = deadline;
        if (got > 0 && intervalMs > 0)
            until = std::min(until, MonotonicMs() + intervalMs);
        const int ev = WaitFor(fd_, POLLIN, until);
        if (ev < 0 || (ev & POLLNVAL))
            return -1;
        if (ev == 0)
            break; // total deadline, or quiet for the interval
        // POLLIN, POLLHUP or POLLERR: the next read() tells data from failure.
    }
    return got;
}

bool SerialLine::HungUp() const
{
    if (fd_ < 0)
        return false;
    pollfd p{fd_, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int SerialLine::InputCount() const
{
    int count = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &count) != 0)
        return 0;
    return count;
}

int SerialLine::OutputCount() const
{
    int count = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &count) != 0)
        return 0;
    return count;
}

bool SerialLine::Purge(bool input, bool output)
{
    if (fd_ < 0)
        return false;
    // Output is flushed only when the driver still holds some: on a pty what
    // was written already sits in the peer's input, and flushing our output
    // would throw away bytes counted as sent.
    if (output && OutputCount() == 0)
        output = false;
    if (!input && !output)
        return true;
    const int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    return ::tcflush(fd_, which) == 0;
}

bool SerialLine::Drain(int timeoutMs)
{
    if (fd_ < 0)
        return false;
    // tcdrain has no deadline: watch the output queue instead.
    const std::int64_t deadline = MonotonicMs() + std::max(timeoutMs, 0);
    for (;;) {
        if (OutputCount() == 0)
            return true;
        if (MonotonicMs() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool SerialLine::HasModemLines() const
{
    int bits = 0;
    if (fd_ < 0)
        return false;
    return ::ioctl(fd_, TIOCMGET, &bits) == 0 || !NoModemLines(errno);
}

bool SerialLine::SetDtr(bool on)
{
    int bit = TIOCM_DTR;
    return fd_ >= 0 && ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool SerialLine::SetRts(bool on)
{
    int bit = TIOCM_RTS;
    return fd_ >= 0 && ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool SerialLine::ModemStatus(bool& cts, bool& dsr) const
{
    int bits = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &bits) != 0)
        return false;
    cts = (bits & TIOCM_CTS) != 0;
    dsr = (bits & TIOCM_DSR) != 0;
    return true;
}

} // namespace qv
