/*
 * Claims a new name by exclusive create, trying up to 100 numbered ones, and writes buffers
 * through a descriptor the caller must close.
 */
#include "platform/fresh_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qv {

bool WriteAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        // A write may take only part: if 4 of 10 bytes went out, 6 remain from p + 4.
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

int CreateFreshFile(int dir, const std::string& stem, const char* separator, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + std::to_string(::getpid()) + separator + std::to_string(attempt);
        const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a taken name leads to another attempt.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

} // namespace qv
