#pragma once
// A small file system of the test's own, mounted on a fresh folder for the
// test's life: a disk that fills up after a few kilobytes, or one that is
// read-only, where the program meets it. Mounting needs root; where the test
// may not mount, Mounted() is false and the test skips.
#include <sys/mount.h>

#include <string>

#include "platform/temp_dir.h"

namespace qv::testing_support {

class ScopedTmpfs {
public:
    // `options` as for mount -o ("size=64k,mode=0700"); `readOnly` mounts it read-only.
    explicit ScopedTmpfs(const std::string& options, bool readOnly = false)
    {
        const unsigned long flags = readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL;
        mounted_ = !dir_.Path().empty() && ::mount("tmpfs", dir_.Path().c_str(), "tmpfs", flags, options.c_str()) == 0;
    }
    ~ScopedTmpfs()
    {
        if (mounted_)
            ::umount2(dir_.Path().c_str(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Path() const { return dir_.Path(); }
    std::string operator/(const std::string& name) const { return dir_ / name; }

private:
    TempDir dir_;
    bool mounted_ = false;
};

} // namespace qv::testing_support
