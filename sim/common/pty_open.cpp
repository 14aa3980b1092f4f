/*
 * Opens a pty pair for a simulator and leaves both descriptors with the caller, who has to close
 * them.
 */
#include "sim/common/pty_open.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pty_master.h"

namespace sim {

bool OpenPty(PtyEnds& ends, std::string* error)
{
    ends.master = qv::OpenPtyMaster(ends.slavePath, error);
    if (ends.master < 0)
        return false;
    // O_NOCTTY keeps the slave from becoming this process's controlling terminal.
    ends.slave = ::open(ends.slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (ends.slave < 0) {
        // The text is built before close(), which could overwrite errno.
        if (error)
            *error = std::string("open slave: ") + std::strerror(errno);
        ::close(ends.master);
        ends.master = -1;
        return false;
    }
    termios t{};
    ::tcgetattr(ends.slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(ends.slave, TCSANOW, &t);
    ::fcntl(ends.master, F_SETFL, ::fcntl(ends.master, F_GETFL) | O_NONBLOCK);
    return true;
}

} // namespace sim
