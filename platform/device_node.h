#pragma once
// A device node of the test's own, made in the test's folder: it stands at a
// file's name where a test needs a device there, so no link ever leads from
// the folder to a real node of /dev that a fault in the code under test could
// replace or act on.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qv::testing_support {

// A character device with the null device's numbers (harmless if it is ever
// opened). Making one needs root; answers false, with `why`, when it cannot.
inline bool MakeDeviceNode(const std::string& path, std::string* why = nullptr)
{
    if (::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        return true;
    if (why)
        *why = "cannot make a device node: " + std::string(std::strerror(errno));
    return false;
}

} // namespace qv::testing_support
