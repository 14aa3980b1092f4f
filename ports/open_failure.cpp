/*
 * Starts from the system's error text and adds a group hint for permission errors alone; whenever
 * a check on the way fails, the plain text is returned.
 */
#include "ports/open_failure.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qv {

namespace {

std::string GroupName(gid_t gid)
{
    // getgrgid_r stores the entry's strings in this buffer, so the name must be copied out before
    // it is freed. An entry too large for it fails the call and yields an empty name.
    std::vector<char> buffer(16384);
    group g{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &g, buffer.data(), buffer.size(), &found) != 0 || !found || !found->gr_name)
        return {};
    return found->gr_name;
}

} // namespace

std::string OpenFailureText(const std::string& path, int error)
{
    std::string text = std::strerror(error);
    if (error != EACCES && error != EPERM)
        return text;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return text;
    // Joining the group helps only when the group may read and write the device.
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return text;
    const std::string group = GroupName(st.st_gid);
    if (!group.empty())
        text += ": the device belongs to group " + group + "; add your user to it";
    return text;
}

} // namespace qv
