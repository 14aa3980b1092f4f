/*
 * Opens device files non-blocking and builds reads and writes with time limits on top of that.
 * Both transfer loops try the system call first and wait in poll only when nothing moved, so a
 * timeout of zero still makes one attempt. They return the bytes moved even when an error ended
 * the loop, so callers need to look at both the count and the error.
 */
#include "ports/device_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/host.h"

namespace qv {

int OpenDevice(const std::string& path, bool exclusive)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (exclusive && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved because close may overwrite it, and a lock held elsewhere is reported as
        // EBUSY.
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        errno = error;
        return -1;
    }
    if (isatty(fd)) {
        // flock binds only programs that also use it; TIOCEXCL makes the terminal itself refuse
        // further opens, except by privileged processes.
        if (exclusive)
            ioctl(fd, TIOCEXCL);
        termios t{};
        if (tcgetattr(fd, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
    }
    return fd;
}

void CloseDevice(int& fd)
{
    if (fd >= 0)
        close(fd);
    // Resetting the caller's variable makes a second call harmless and keeps a reused descriptor
    // number from being closed.
    fd = -1;
}

int DeviceWrite(int fd, const void* data, int n, int timeoutMs, const std::function<bool()>& pump, int& error)
{
    error = 0;
    const auto* p = static_cast<const std::uint8_t*>(data);
    int done = 0;
    const std::int64_t deadline = MonotonicMs() + std::max(0, timeoutMs);
    while (done < n) {
        const ssize_t w = write(fd, p + done, static_cast<std::size_t>(n - done));
        if (w > 0) {
            done += static_cast<int>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error = errno;
            break;
        }
        const std::int64_t left = deadline - MonotonicMs();
        if (left <= 0)
            break;
        pollfd q{fd, POLLOUT, 0};
        // Waits are capped at 10 ms so that pump keeps running while the device accepts nothing.
        poll(&q, 1, static_cast<int>(std::min<std::int64_t>(left, 10)));
        if (pump && !pump())
            break;
    }
    return done;
}

int DeviceRead(int fd, void* buffer, int n, int totalMs, int intervalMs, int& error)
{
    error = 0;
    auto* p = static_cast<std::uint8_t*>(buffer);
    int done = 0;
    const std::int64_t deadline = MonotonicMs() + std::max(0, totalMs);
    // Has no meaning until the first byte arrives; each later read moves it forward.
    std::int64_t quietUntil = 0;
    while (done < n) {
        const ssize_t r = read(fd, p + done, static_cast<std::size_t>(n - done));
        if (r > 0) {
            done += static_cast<int>(r);
            quietUntil = MonotonicMs() + std::max(0, intervalMs);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error = errno;
            break;
        }
        const bool endOfFile = r == 0; // some drivers answer 0 for "nothing yet": wait, do not spin
        if (endOfFile && !DevicePresent(fd))
            break; // hung up: nothing more will come
        std::int64_t until = deadline;
        // With totalMs 1000 and intervalMs 50, a device that falls silent after 200 ms ends the
        // read at about 250 ms; an interval of 0 leaves only the total limit.
        if (done > 0 && intervalMs > 0)
            until = std::min(until, quietUntil);
        const std::int64_t left = until - MonotonicMs();
        if (left <= 0)
            break;
        const int step = static_cast<int>(std::min<std::int64_t>(left, endOfFile ? 10 : 50));
        // poll may report such a device as readable at once, so a plain sleep does the waiting.
        if (endOfFile) {
            usleep(static_cast<useconds_t>(step) * 1000);
        } else {
            pollfd q{fd, POLLIN, 0};
            poll(&q, 1, step);
        }
    }
    return done;
}

bool DevicePresent(int fd)
{
    if (fd < 0 || fcntl(fd, F_GETFD) < 0)
        return false;
    // No events are requested, because poll reports hang-up, error and an invalid descriptor
    // regardless.
    pollfd q{fd, 0, 0};
    if (poll(&q, 1, 0) < 0)
        return false;
    return !(q.revents & (POLLHUP | POLLERR | POLLNVAL));
}

} // namespace qv
