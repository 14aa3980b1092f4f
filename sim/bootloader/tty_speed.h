#pragma once
// Any line speed of a tty in bit/s through termios2 (rates without a
// B-constant too). Kept apart: termios2 cannot share a file with <termios.h>.

namespace sim {

bool SetTtySpeed(int fd, int baud);
// The output speed the kernel holds (on a pty master: its slave's); -1 on failure.
int GetTtySpeed(int fd);

} // namespace sim
