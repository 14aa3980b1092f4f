#pragma once
// A small file system of a test's own (tmpfs) that the test can fill, or
// mount read-only: how a program meets a full or read-only disk. Mounting needs root (or the right to mount); a
// test asks Mounted() and skips without it.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace qv::testing_support {

class SmallDisk {
public:
    enum class Access { Writable, ReadOnly };

    // Mounts `bytes` of tmpfs on `folder` (made when missing); a read-only
    // one is a disk the program may not write at all.
    explicit SmallDisk(const std::string& folder, std::size_t bytes = 64 * 1024, Access access = Access::Writable)
        : path_(folder)
    {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        const unsigned long flags = access == Access::ReadOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL;
        if (::mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) == 0)
            mounted_ = true;
        else
            failure_ = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    // Why it could not be mounted.
    const std::string& Failure() const { return failure_; }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // A file of these bytes on the disk (replacing one of that name).
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string p = *this / name;
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
        return p;
    }

    // Takes every free block with a file of its own ("filler"): what is left
    // is only the unused tail of the last block of each file already there.
    bool Fill() const
    {
        const int fd = ::open((*this / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        static const char block[4096] = {};
        while (::write(fd, block, sizeof block) > 0) {}
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
    // Frees what Fill took.
    void Free() const { ::unlink((*this / "filler").c_str()); }

private:
    std::string path_;
    bool mounted_ = false;
    std::string failure_;
};

} // namespace qv::testing_support
