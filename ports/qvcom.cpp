#include "ports/qvcom.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>

#include "platform/host.h"
#include "platform/port_map.h"
#include "ports/open_failure.h"

namespace qv {

namespace {

constexpr int kBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                              19200, 38400, 56000, 57600, 115200, 128000, 256000};

int ClampMs(std::int64_t ms)
{
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, INT_MAX));
}

// A serial device that is there: a character device, and not one of the
// legacy ttyS nodes the kernel makes for UARTs that are absent (sysfs type 0).
// Decided without opening it, so a port another program holds is left alone.
bool SerialDevicePresent(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec)
        return false;
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    std::ifstream type("/sys/class/tty/" + real.filename().string() + "/type");
    int t = -1;
    if (type >> t)
        return t != 0;
    return true;
}

} // namespace

int BaudRateValue(eBaudRate rate)
{
    const auto i = static_cast<std::size_t>(rate);
    return i < std::size(kBaudRates) ? kBaudRates[i] : 0;
}

TQVCOM::TQVCOM()
{
    // The engine's serial component runs with these; other users change them before Open.
    TIMEOUTS.ReadTimeoutMultiplier = 5;
    TIMEOUTS.ReadTimeoutConstant = 50;
    TIMEOUTS.WriteTimeoutMultiplier = 5;
    TIMEOUTS.WriteTimeoutConstant = 2000;
    ReceiveBufferSize = 1024;
}

TQVCOM::~TQVCOM()
{
    if (GetIsOpen())
        Close();
}

void TQVCOM::SetFlowControls(eFlowControls preset)
{
    struct Row {
        bool cts, dsr, outX, inX;
        efDtrControl dtr;
        efRtsControl rts;
        bool dsrSensitivity;
    };
    static constexpr Row kRows[] = {
        /* DTR_DSR */ {false, true, false, false, Dtr_Control_Handshake, Rts_Control_Disable, false},
        /* NO_FLOW */ {false, false, false, false, Dtr_Control_Disable, Rts_Control_Disable, false},
        /* RTS_CTS */ {true, false, false, false, Dtr_Control_Disable, Rts_Control_Handshake, false},
        /* XON_XOFF */ {false, false, true, true, Dtr_Control_Disable, Rts_Control_Disable, false},
        /* SET_DCB: unused row */ {},
        /* DTRDSR_OR_XONXOFF */ {false, true, true, true, Dtr_Control_Handshake, Rts_Control_Disable, false},
        /* DTRDSR_OR_RTSCTS */ {true, true, false, false, Dtr_Control_Handshake, Rts_Control_Handshake, true},
        /* RTSCTS_OR_XONXOFF */ {true, false, true, true, Dtr_Control_Disable, Rts_Control_Handshake, false},
    };
    const auto i = static_cast<std::size_t>(preset);
    if (i >= std::size(kRows))
        return;
    if (preset != SET_DCB) {
        const Row& r = kRows[i];
        _DCB.fOutxCtsFlow = r.cts;
        _DCB.fOutxDsrFlow = r.dsr;
        _DCB.fOutX = r.outX;
        _DCB.fInX = r.inX;
        _DCB.fDtrControl = r.dtr;
        _DCB.fRtsControl = r.rts;
        _DCB.fDsrSensitivity = r.dsrSensitivity;
    }
    _DCB.XonChar = 0x11;
    _DCB.XoffChar = 0x13;
    flowControls_ = preset;
}

std::string TQVCOM::DevicePath() const
{
    const auto path = ResolveCom(Port + 1);
    return path ? *path : std::string();
}

int TQVCOM::FailOpen(int code, const char* text)
{
    StopReceiveThread();
    line_.Close();
    CurrentHost().PlainBox(text, "Romburn");
    return code;
}

int TQVCOM::Open()
{
    if (GetIsOpen())
        return kPortOk;
    SetDirectTransmission(false);

    // COMn goes through the port map; there is no DOS-device step on Linux.
    OpenFailure.clear();
    const std::string path = DevicePath();
    if (path.empty())
        return kPortNotOpen;
    if (int error = 0; !line_.Open(path, nullptr, &error)) {
        OpenFailure = OpenFailureText(path, error);
        return kPortNotOpen;
    }
    // The kernel's tty queues have a fixed size: nothing to hand over for
    // ReceiveBufferSize and SendBufferSize.
    if (!line_.Purge())
        return FailOpen(kComOpenPurge, "Error PurgeComm()");
    if (!SetupCommState())
        return FailOpen(kComOpenLineSettings, "Error SetupCommState()");
    if (!SetupCommTimeouts())
        return FailOpen(kComOpenTimeouts, "Error SetupCommTimeouts()");
    if (!SetupOverLapped())
        return FailOpen(kComOpenEvents, "Error SetupOverLapped()");
    if (!synchronous_) {
        StartReceiveThread();
        if (!thread_.joinable())
            return FailOpen(kComOpenEventMask, "Error SetCommMask()");
    }
    line_.SetDtr(true);
    line_.SetRts(true);
    if (OnConnect)
        OnConnect(this);
    return kPortOk;
}

bool TQVCOM::SetupCommState()
{
    if (!GetIsOpen())
        return false;
    LineSettings s;
    s.baud = BaudRateValue(_DCB.BaudRate);
    s.dataBits = 4 + static_cast<int>(_DCB.ByteSize);
    s.parity = static_cast<int>(_DCB.Parity);
    s.stopBits = static_cast<int>(_DCB.StopBits);
    // The kernel's RTS/CTS flow covers both directions at once.
    s.rtsCts = _DCB.fOutxCtsFlow || _DCB.fRtsControl == Rts_Control_Handshake;
    s.xonXoff = _DCB.fOutX || _DCB.fInX;
    s.xonChar = static_cast<unsigned char>(_DCB.XonChar);
    s.xoffChar = static_cast<unsigned char>(_DCB.XoffChar);

    LineSettings before;
    const bool haveBefore = line_.Current(before);
    if (s.baud <= 0 || !line_.Apply(s)) {
        if (haveBefore)
            line_.Apply(before);
        return false;
    }
    applied_ = s;
    dsrFlow_ = _DCB.fOutxDsrFlow;
    line_.SetDtr(true); // no modem lines on a pty: ignored like the driver's answer
    line_.SetRts(true);
    return true;
}

bool TQVCOM::SetupCommTimeouts()
{
    // Reads follow the time-outs in force at Open, as a driver holds them.
    openTimeouts_ = TIMEOUTS;
    return true;
}

void TQVCOM::SetDirectTransmission(bool on)
{
    directTransmission_ = on;
    if (!GetIsOpen())
        return;
    SetFlowControls(on ? NO_FLOW : savedFlowControls_);
    SetupCommState();
}

int TQVCOM::EffectiveReadInterval() const
{
    const std::int64_t chars = LineTimeMs(applied_, 4);
    return ClampMs(std::max<std::int64_t>({ReadIntervalTimeout, kReadQuietFloorMs, chars}));
}

bool TQVCOM::DsrHolding() const
{
    bool cts = false, dsr = false;
    // Without modem lines (a pty) nothing can hold the output.
    return dsrFlow_ && line_.ModemStatus(cts, dsr) && !dsr;
}

bool TQVCOM::LineStatusUnreadable() const
{
    bool cts = false, dsr = false;
    return !line_.IsOpen() || (line_.HasModemLines() && !line_.ModemStatus(cts, dsr));
}

int TQVCOM::Write(const char* data, int length, int* written)
{
    if (!GetIsOpen()) {
        SetCount(written, 0);
        return kPortNotOpen;
    }
    if (length <= 0) {
        SetCount(written, 0);
        return kPortOk;
    }
    // The budget also covers twice the time the bytes take on the line, so a
    // large block at a low speed (or time-outs of 0) is not cut short.
    const std::int64_t budget =
        std::max<std::int64_t>(TIMEOUTS.WriteTotal(length), 2 * LineTimeMs(applied_, length) + kWriteSlackMs);
    const std::int64_t deadline = MonotonicMs() + std::max<std::int64_t>(budget, 0);
    auto left = [&] { return ClampMs(deadline - MonotonicMs()); };

    int accepted = 0;
    bool failed = false;
    int writeError = 0;
    const bool emulateDsr = dsrFlow_ && line_.HasModemLines();
    while (accepted < length && left() > 0) {
        int chunk = length - accepted;
        if (emulateDsr) {
            // The kernel has no DSR output flow: hand over a little at a time,
            // and only while the printer holds DSR up.
            if (DsrHolding() || line_.OutputCount() >= kDsrFlowChunk) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            chunk = std::min(chunk, kDsrFlowChunk);
        }
        int partial = 0;
        const int w = line_.Write(data + accepted, chunk, left(), &partial);
        if (w < 0) {
            writeError = errno;
            accepted += partial;
            failed = true;
            break;
        }
        accepted += w;
        if (w < chunk)
            break; // deadline
    }

    int sent = accepted;
    if (!failed) {
        // Done means on the wire: a speed change right after a write must not
        // catch bytes still queued.
        if (!line_.Drain(left())) {
            // Given up: what has not left is dropped, so the count is what the printer gets.
            sent = std::max(0, accepted - line_.OutputCount());
            line_.Purge(false, true);
        }
    } else {
        sent = std::max(0, accepted - line_.OutputCount());
        line_.Purge(false, true);
    }

    SetCount(written, sent);
    if (failed && sent == 0) { // a line fault (hang-up, device gone) is 4, any other refusal 5
        const bool lineFault = writeError == EIO || writeError == ENXIO || LineStatusUnreadable();
        CloseIfGone(writeError);
        return lineFault ? 4 : 5;
    }
    if (failed)
        CloseIfGone(writeError);
    RaiseDebugPrint(data, sent, 0);
    if (sent == length)
        return kPortOk;
    if (LineStatusUnreadable() || DsrHolding())
        return 2;
    return 3;
}

int TQVCOM::Read(char* buffer, int length, int* read)
{
    if (!GetIsOpen()) {
        SetCount(read, 0);
        return kPortNotOpen;
    }
    if (length <= 0) {
        SetCount(read, 0);
        return kPortOk;
    }
    std::int64_t total = openTimeouts_.ReadTotal(length);
    // No total time-out would wait for the first byte without end; take what
    // comes within one quiet interval instead.
    if (openTimeouts_.ReadTimeoutConstant == 0 && openTimeouts_.ReadTimeoutMultiplier == 0)
        total = EffectiveReadInterval();
    int partial = 0;
    const int got = line_.Read(buffer, length, ClampMs(total), EffectiveReadInterval(), &partial);
    const int readError = got < 0 ? errno : 0;
    const int count = got < 0 ? partial : got;
    SetCount(read, count);
    RaiseDebugPrint(buffer, count, 1);
    if (got < 0) {
        CloseIfGone(readError);
        return 4;
    }
    return got == length ? kPortOk : 2;
}

bool TQVCOM::CloseIfGone(int error)
{
    if (error != EIO && error != ENODEV && error != ENXIO && !line_.HungUp())
        return false;
    // Nothing will pass any more: the port closes, as a pulled USB printer's
    // does, so a wait on it ends at once instead of at its deadline.
    Close();
    return true;
}

int TQVCOM::Close()
{
    if (!GetIsOpen()) {
        StopReceiveThread();
        return kPortOk;
    }
    CurrentHost().Sleep(100);
    StopReceiveThread();
    line_.SetDtr(false);
    line_.SetRts(false);
    line_.Purge();
    line_.Close();
    if (OnDisconnect)
        OnDisconnect(this);
    return kPortOk;
}

bool TQVCOM::GetIsOnLine()
{
    return GetIsOpen() && !LineStatusUnreadable() && !DsrHolding();
}

int TQVCOM::GetReceiveDataSize()
{
    return GetIsOpen() ? line_.InputCount() : 0;
}

void TQVCOM::Find(int* list)
{
    // Decided from the port map and the device nodes; nothing is opened, so a
    // port in use by another program is listed and left undisturbed, and
    // Port and the receive mode stay as they are.
    for (int n = 0; n < kFindEntries; ++n) {
        const auto path = ResolveCom(n + 1);
        list[n] = path && SerialDevicePresent(*path) ? n : -1;
    }
}

void TQVCOM::StartReceiveThread()
{
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0)
        return;
    try {
        thread_ = std::thread(&TQVCOM::ReceiveLoop, this, line_.Fd(), stopFd_);
    } catch (...) {
        ::close(stopFd_);
        stopFd_ = -1;
    }
}

void TQVCOM::StopReceiveThread()
{
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    if (stopFd_ >= 0)
        ::close(stopFd_);
    stopFd_ = -1;
}

void TQVCOM::ReceiveLoop(int fd, int stopFd)
{
    // Raises OnReceived when the input count grows, like the driver's
    // receive-character event; bytes left unread are not reported again.
    int reported = 0;
    for (;;) {
        int count = 0;
        if (::ioctl(fd, FIONREAD, &count) != 0)
            return;
        if (count > reported) {
            try {
                if (OnReceived)
                    OnReceived(this, count);
            } catch (...) {
                // A handler's fault must not end the thread.
            }
        }
        reported = count;
        pollfd p[2] = {{fd, static_cast<short>(count > 0 ? 0 : POLLIN), 0}, {stopFd, POLLIN, 0}};
        const int r = ::poll(p, 2, count > 0 ? 5 : -1);
        if (r < 0 && errno != EINTR)
            return;
        if (p[1].revents)
            return;
        if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return; // the device went away
    }
}

} // namespace qv
