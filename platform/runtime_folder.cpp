#include "platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/private_folder.h"

namespace qv {

namespace {

// Empty when the folder at `path` is the user's own and closed to others
// (`mask` names the permission bits others must not have); else why not.
std::string Unsuitable(const std::string& path, mode_t mask)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return "it is a link";
    if (!S_ISDIR(st.st_mode))
        return "it is not a folder";
    if (st.st_uid != ::geteuid())
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & mask) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("others may use it (mode ") + mode + ")";
    }
    return {};
}

} // namespace

RuntimeFolder UserRuntimeFolder(const std::string& name)
{
    RuntimeFolder r;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && Unsuitable(xdg, S_IWGRP | S_IWOTH).empty()) {
        r.path = xdg;
        while (r.path.size() > 1 && r.path.back() == '/')
            r.path.pop_back();
        return r;
    }
    const std::string temp = TemporaryFolder();
    if (temp.empty()) {
        r.error = "there is no temporary folder";
        return r;
    }
    const std::string path =
        (temp.back() == '/' ? temp : temp + "/") + name + "-" + std::to_string(static_cast<unsigned>(::geteuid()));
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        r.error = "the folder " + path + " cannot be made: " + std::strerror(errno);
        return r;
    }
    // Whoever made it: only a folder of ours that nobody else may enter will do.
    if (const std::string why = Unsuitable(path, 077); !why.empty()) {
        r.error = "the folder " + path + " cannot be used: " + why;
        return r;
    }
    r.path = path;
    return r;
}

} // namespace qv
