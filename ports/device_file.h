#pragma once
// Plain device files under the parallel and USB ports (/dev/lp*, /dev/usb/lp*,
// or a pseudo-terminal standing in for one): opening, and reads and writes
// bounded in real time.
#include <functional>
#include <string>

namespace qv {

// Opens for reading and writing without becoming the controlling terminal,
// non-blocking. `exclusive`: flock (and TIOCEXCL on a tty) so a second user is
// refused. A tty is put in raw mode: printer bytes are binary. -1 on failure,
// with errno saying why (EBUSY for a device in use).
int OpenDevice(const std::string& path, bool exclusive);
void CloseDevice(int& fd);

// Writes up to n bytes before `timeoutMs` passes. When `pump` is given it runs
// between waits of 10 ms and answers false to stop (the port was closed).
// Answers the bytes written; `error` gets errno of a failure (0 when the time
// ran out or all went out).
int DeviceWrite(int fd, const void* data, int n, int timeoutMs, const std::function<bool()>& pump, int& error);

// Reads until n bytes came, `totalMs` passed, the device hung up, or, once a
// byte came, the device stayed quiet for `intervalMs`. Answers the bytes read;
// `error` as above.
int DeviceRead(int fd, void* buffer, int n, int totalMs, int intervalMs, int& error);

// False when the device has gone (hang-up, error, invalid descriptor).
bool DevicePresent(int fd);

} // namespace qv
