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
    int stopBits = 0;     // 0 one, 1 one and a half, 2 two
    bool rtsCts = false;  // hardware flow control by the kernel
    bool xonXoff = false; // software flow control by the kernel
};

class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens the device for exclusive use (TIOCEXCL plus flock) in raw mode:
    // every byte value passes unchanged. On failure answers false and, when
    // `error` is given, a short reason.
    bool Open(const std::string& path, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    // Applies line settings to the open line; false when the kernel refuses.
    bool Apply(const LineSettings& settings);
    // Reads back what the kernel holds (speed included).
    bool Current(LineSettings& out) const;

    // Writes up to n bytes within timeoutMs; answers the bytes written, -1 on an error.
    int Write(const void* data, int n, int timeoutMs);
    // Reads up to n bytes: returns when n bytes are there, at the total
    // deadline, or once a byte came and the line stayed quiet for intervalMs
    // (0: no interval rule). Answers the bytes read, -1 on an error (a read
    // error ends the read; bytes read before it are lost to the caller only
    // when it ignores `partial`).
    int Read(void* buffer, int n, int totalTimeoutMs, int intervalMs, int* partial = nullptr);

    int InputCount() const;   // bytes waiting in the kernel's input queue (0 when unknown)
    void Purge();             // drops queued input and output
    bool Drain(int timeoutMs); // waits until the output queue is empty

    // Modem lines; false when the device has none (pseudo-terminals).
    bool SetDtr(bool on);
    bool SetRts(bool on);
    bool ModemStatus(bool& cts, bool& dsr) const;

private:
    int fd_ = -1;
};

} // namespace qv
