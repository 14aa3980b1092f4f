#include "sim/fiscal/fiscal_pty.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host.h"
#include "sim/common/pty_open.h"

namespace sim {

FiscalPty::FiscalPty(FiscalPrinter& printer) : printer_(printer)
{
}

FiscalPty::~FiscalPty()
{
    Stop();
}

bool FiscalPty::Start(std::string* error)
{
    PtyEnds ends;
    if (!OpenPty(ends, error))
        return false;
    master_ = ends.master;
    slave_ = ends.slave;
    slavePath_ = ends.slavePath;
    // At a speed the program must change.
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    ::tcsetattr(slave_, TCSANOW, &t);
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void FiscalPty::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    CloseFds();
}

void FiscalPty::CloseFds()
{
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

void FiscalPty::CheckLineSettings()
{
    termios t{};
    if (slave_ < 0 || ::tcgetattr(slave_, &t) != 0)
        return;
    std::string problem;
    if (::cfgetospeed(&t) != B57600)
        problem = "line speed is not 57600 bit/s";
    else if ((t.c_cflag & CSIZE) != CS8 || (t.c_cflag & PARENB) || (t.c_cflag & CSTOPB))
        problem = "line is not 8N1";
    else if ((t.c_lflag & (ICANON | ECHO)) || (t.c_iflag & (IXON | ICRNL | ISTRIP)) || (t.c_oflag & OPOST))
        problem = "line is not raw";
    if (!problem.empty() && problem != lastSettingsProblem_)
        printer_.AddViolation(problem);
    lastSettingsProblem_ = problem;
}

void FiscalPty::Run()
{
    std::uint8_t buffer[4096];
    while (!stop_) {
        if (master_ < 0) {
            ::usleep(5000);
            continue;
        }
        std::int64_t now = qv::MonotonicMs();
        std::int64_t due = printer_.NextDueMs();
        int waitMs = 5;
        if (due >= 0)
            waitMs = static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(waitMs, due - now)));
        pollfd p{master_, POLLIN, 0};
        int r = ::poll(&p, 1, waitMs);
        now = qv::MonotonicMs();
        if (r > 0 && (p.revents & POLLIN)) {
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                CheckLineSettings();
                printer_.Receive(buffer, static_cast<int>(n), now);
            }
        }
        printer_.Tick(now);
        if (printer_.LineClosed()) {
            // The line goes away: the program sees a hang-up.
            CloseFds();
            continue;
        }
        std::vector<std::uint8_t> out = printer_.TakeDue(now);
        std::size_t done = 0;
        while (done < out.size() && !stop_) {
            ssize_t n = ::write(master_, out.data() + done, out.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            else
                ::usleep(1000);
        }
    }
}

} // namespace sim
