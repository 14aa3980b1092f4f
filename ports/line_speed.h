#pragma once
// Line speed of a tty in bit/s, through the kernel's termios2 interface so
// that rates without a B-constant (14400, 56000, 128000...) work where the
// driver allows them. Kept apart: termios2 cannot share a file with <termios.h>.

namespace qv {

// Sets input and output speed; false when the kernel refuses the rate.
bool SetLineSpeed(int fd, int baud);
// The output speed the kernel holds (on a pty master: its slave's); -1 on failure.
int GetLineSpeed(int fd);

} // namespace qv
