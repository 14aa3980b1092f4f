#pragma once
// Disks as a user may meet them: a small file system that fills up (a tmpfs
// of its own, mounted as root; a test skips when it cannot mount one), and a
// file the program may write but not read (for root, by acting as another
// user for file access, since root reads whatever it likes).
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace qv::testing_support {

class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` on `path`, made when missing.
    explicit SmallDisk(const std::string& path, std::size_t bytes = 64 * 1024) : path_(path)
    {
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }

    // Takes every byte still free with a file of that name.
    void Fill(const std::string& name = "fill") const
    {
        const int fd = ::open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return;
        static const char block[4096] = {};
        while (::write(fd, block, sizeof block) > 0) {}
        while (::write(fd, block, 1) > 0) {}
        ::close(fd);
    }

private:
    std::string path_;
    bool mounted_ = false;
};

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
