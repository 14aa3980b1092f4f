#include "pty_open.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {

bool OpenPty(PtyEnds& ends, std::string* error)
{
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        if (ends.master >= 0)
            ::close(ends.master);
        ends.master = -1;
        return false;
    };
    ends.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (ends.master < 0)
        return fail("posix_openpt");
    if (::grantpt(ends.master) != 0 || ::unlockpt(ends.master) != 0)
        return fail("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(ends.master, name, sizeof name) != 0)
        return fail("ptsname");
    ends.slavePath = name;
    ends.slave = ::open(name, O_RDWR | O_NOCTTY);
    if (ends.slave < 0)
        return fail("open slave");
    termios t{};
    ::tcgetattr(ends.slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(ends.slave, TCSANOW, &t);
    ::fcntl(ends.master, F_SETFL, ::fcntl(ends.master, F_GETFL) | O_NONBLOCK);
    return true;
}

} // namespace sim
