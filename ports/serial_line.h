#pragma once
// A raw serial line on a Linux tty: the device access under the serial port
// component, also used by the fiscal tool. Every call is bounded in time.
#include <cstdint>
#include <string>

namespace qv {

struct LineSettings {
    int baud = 19200;     // any rate; non-standard rates where the kernel allows
    int dataBits = 8;     // 5..8 (4 is refused by Linux)
    int parity = 0;       // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int stopBits = 0;     // 0 one, 1 one and a half (5 data bits only), 2 two (6..8 data bits)
    bool rtsCts = false;  // hardware flow control by the kernel
    bool xonXoff = false; // software flow control by the kernel, both directions
    unsigned char xonChar = 0x11;
    unsigned char xoffChar = 0x13;
};

class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens the device for exclusive use (TIOCEXCL plus flock) in raw mode:
    // every byte value passes unchanged. On failure answers false and, when
    // given, a short reason in `error` and its errno in `errorNumber` (EBUSY
    // for a line in use). A line in use by another open (ours or another
    // program's) is refused.
    bool Open(const std::string& path, std::string* error = nullptr, int* errorNumber = nullptr);
    // Lets queued output leave (bounded by the line rate), then releases the device.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    // Applies line settings to the open line; false when the kernel refuses
    // (4 data bits, 1.5 stop bits with 6..8 data bits, 2 with 5, a rate the
    // driver cannot make). A refused change may leave part of it applied.
    bool Apply(const LineSettings& settings);
    // Reads back what the kernel holds (speed included).
    bool Current(LineSettings& out) const;
    // The same for any tty descriptor; on a pty master, its slave's settings.
    // A pty's driver forces 8 data bits and clears the parity enable, so
    // there only the speed, the stop bits and the raw PARODD/CMSPAR flags
    // tell what the slave asked for.
    static bool SettingsOf(int fd, LineSettings& out);

    // Writes up to n bytes within timeoutMs (handed to the kernel, not yet
    // necessarily on the wire); answers the bytes written, -1 on an error
    // (then `partial`, when given, holds the bytes written before it).
    int Write(const void* data, int n, int timeoutMs, int* partial = nullptr);
    // Reads up to n bytes: returns when n bytes are there, at the total
    // deadline, or once a byte came and the line stayed quiet for intervalMs
    // (0: no interval rule). totalTimeoutMs <= 0 takes only what is already
    // there. Answers the bytes read, -1 on an error or hang-up: a read error
    // ends the read, and `partial`, when given, holds the bytes read before it.
    int Read(void* buffer, int n, int totalTimeoutMs, int intervalMs, int* partial = nullptr);

    // The device hung up or went away (the far end of a pty closed, an adapter
    // pulled): nothing will pass any more.
    bool HungUp() const;

    int InputCount() const;  // bytes waiting in the kernel's input queue (0 when unknown)
    int OutputCount() const; // bytes the kernel has not sent yet (0 when unknown)
    // Drops queued input and/or unsent output; false when closed or refused.
    // Bytes a pty peer has not read yet count as sent and are kept.
    bool Purge(bool input = true, bool output = true);
    bool Drain(int timeoutMs); // waits until the output queue is empty; false at the deadline

    // Modem lines. A device without them (pseudo-terminals: the calls fail
    // with ENOTTY or EINVAL) answers false to all of these. HasModemLines is
    // true for a line that has them even when they cannot be read right now,
    // so "has lines but ModemStatus fails" means the status is unreadable.
    bool HasModemLines() const;
    bool SetDtr(bool on);
    bool SetRts(bool on);
    bool ModemStatus(bool& cts, bool& dsr) const;

private:
    int fd_ = -1;
};

// Time in milliseconds that n characters take on a line at `baud` with the
// given frame (start bit, data, parity, stop bits), rounded up.
std::int64_t LineTimeMs(const LineSettings& s, std::int64_t n);

} // namespace qv
