#pragma once
// Disks as a user may meet them: a small file system that fills up
// (platform/small_disk.h), and a file the program may write but not read (for
// root, by acting as another user for file access, since root reads whatever
// it likes).
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/small_disk.h"

namespace qv::testing_support {

// A user other than the test's own.
constexpr uid_t kOtherUser = 65534;

// While it lives, files are opened as kOtherUser when the test runs as root
// (the file-system ids; root's power over permissions is dropped with them);
// a test that is no root is another user already.
class AsAnotherUser {
public:
    AsAnotherUser()
    {
        if (root_) {
            ::setfsgid(kOtherUser);
            ::setfsuid(kOtherUser);
        }
    }
    ~AsAnotherUser()
    {
        if (root_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    AsAnotherUser(const AsAnotherUser&) = delete;
    AsAnotherUser& operator=(const AsAnotherUser&) = delete;

private:
    const bool root_ = ::geteuid() == 0;
};

// Makes `file` one that AsAnotherUser may write, and replace in its folder,
// but not read. `top` is the test's own folder, which that user must pass.
inline bool MakeWriteOnly(const std::string& top, const std::string& file)
{
    const std::string folder = std::filesystem::path(file).parent_path().string();
    if (::geteuid() == 0
        && (::chmod(top.c_str(), 0755) != 0 || ::chown(folder.c_str(), kOtherUser, kOtherUser) != 0
            || ::chown(file.c_str(), kOtherUser, kOtherUser) != 0))
        return false;
    return ::chmod(file.c_str(), 0200) == 0;
}

} // namespace qv::testing_support
