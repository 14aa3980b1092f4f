/*
 * Opens a pseudo-terminal master, grants and unlocks its slave, and only then asks for the slave's
 * path, which the caller gets on success alone.
 */
#include "platform/pty_master.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {

int OpenPtyMaster(std::string& slavePath, std::string* error)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The message is built before close, which could overwrite errno.
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        if (master >= 0)
            ::close(master);
        return -1;
    };
    if (master < 0)
        return fail("posix_openpt");
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return fail("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0)
        return fail("ptsname");
    slavePath = name;
    return master;
}

} // namespace qv
