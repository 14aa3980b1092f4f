/*
 * Makes and removes the symbolic link that leads to a simulator's device.
 */
#include "sim/common/slave_link.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace sim {

bool MakeSlaveLink(const std::string& link, const std::string& device, std::string* error)
{
    std::error_code ec;
    fs::path lp(link);
    if (lp.has_parent_path())
        fs::create_directories(lp.parent_path(), ec);
    // symlink_status looks at the link itself, so a dangling link left by an earlier run is
    // replaced too.
    if (fs::is_symlink(fs::symlink_status(lp, ec)))
        fs::remove(lp, ec);
    else if (fs::exists(fs::symlink_status(lp, ec))) {
        if (error)
            *error = link + " exists and is not a link; left alone";
        return false;
    }
    // Each call resets ec, so a parent folder that could not be made shows up here as a failed
    // link.
    fs::create_symlink(device, lp, ec);
    if (ec) {
        if (error)
            *error = "cannot link " + link + ": " + ec.message();
        return false;
    }
    return true;
}

void RemoveSlaveLink(const std::string& link, const std::string& device)
{
    std::error_code ec;
    if (fs::read_symlink(link, ec) == fs::path(device))
        fs::remove(link, ec);
}

} // namespace sim
