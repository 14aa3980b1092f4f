#include "fiscal/core/serial_fiscal_line.h"

#include <poll.h>

#include <algorithm>

#include "platform/port_map.h"

namespace kv {

namespace {

std::optional<std::string> ComDevice(int portNumber)
{
    if (portNumber < 1 || portNumber > 99)
        return std::nullopt;
    return qv::ResolveCom(portNumber);
}

} // namespace

std::unique_ptr<FiscalLine> MakeSerialFiscalLine()
{
    return std::make_unique<SerialFiscalLine>();
}

std::optional<int> ComPortHeldBy(int portNumber)
{
    const std::optional<std::string> path = ComDevice(portNumber);
    if (!path)
        return std::nullopt;
    qv::LinkLock link;
    if (link.Take(qv::DeviceLink(*path)) != qv::LinkLock::Result::InUse)
        return std::nullopt;
    return link.HolderPid();
}

int SerialFiscalLine::Open(int portNumber)
{
    Close();
    heldBy_.reset();
    const std::optional<std::string> path = ComDevice(portNumber);
    if (!path)
        return -1;
    // A link that cannot be locked here (no lock folder) is opened as before.
    if (link_.Take(qv::DeviceLink(*path)) == qv::LinkLock::Result::InUse) {
        heldBy_ = link_.HolderPid();
        return -1;
    }
    if (!line_.Open(*path)) {
        link_.Release();
        return -1;
    }
    settings_ = qv::LineSettings{};
    settings_.baud = 57600;
    settings_.dataBits = 8;
    settings_.parity = 0;
    settings_.stopBits = 0;
    if (!line_.Apply(settings_)) {
        Close();
        return -2;
    }
    // A line without modem lines (a pseudo-terminal) refuses these; that is no fault.
    line_.SetRts(true);
    line_.SetDtr(true);
    return 0;
}

void SerialFiscalLine::Close()
{
    line_.Close();
    link_.Release();
}

int SerialFiscalLine::Write(const std::uint8_t* data, int count)
{
    if (!line_.IsOpen())
        return -1;
    // As the port's write time-outs: 1 ms a byte plus 100 ms.
    return line_.Write(data, count, 100 + count);
}

bool SerialFiscalLine::HungUp() const
{
    pollfd p{line_.Fd(), POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN);
}

int SerialFiscalLine::Read(std::uint8_t* buffer, int count, int waitMs)
{
    if (!line_.IsOpen() || count <= 0)
        return line_.IsOpen() ? 0 : -1;
    // A device that went away reads as nothing for ever: that is a read failure.
    if (HungUp())
        return -1;
    int waiting = line_.InputCount();
    if (waiting > 0)
        return line_.Read(buffer, std::min(waiting, count), std::max(waitMs, 20), 0);
    int n = line_.Read(buffer, count, waitMs, 1);
    if (n == 0 && HungUp())
        return -1;
    return n;
}

bool SerialFiscalLine::SetRtsCtsFlow(bool on)
{
    if (!line_.IsOpen())
        return false;
    settings_.rtsCts = on;
    bool ok = line_.Apply(settings_);
    if (!on)
        line_.SetRts(true);
    return ok;
}

bool SerialFiscalLine::ReadCts(bool& cts)
{
    bool dsr = false;
    return line_.ModemStatus(cts, dsr);
}

} // namespace kv
