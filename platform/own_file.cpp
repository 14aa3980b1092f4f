#include "platform/own_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fresh_file.h"
#include "platform/profile_file.h"

namespace qv {

namespace {
int NotRegular(const struct stat& st)
{
    return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
}

// Whether the file's last byte (of `size`) is a line feed; true when it cannot be read.
bool EndsWithLineFeed(const std::string& path, off_t size)
{
    int error = 0;
    const int fd = OpenOwnFile(path, O_RDONLY, error);
    if (fd < 0)
        return true;
    char last = '\n';
    const bool read = ::pread(fd, &last, 1, size - 1) == 1;
    ::close(fd);
    return !read || last == '\n';
}
} // namespace

int NotRegularFileAt(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? NotRegular(st) : 0;
}

int OpenOwnFile(const std::string& path, int flags, int& error, mode_t mode)
{
    // Looked at before it is opened: opening a device at all may act on it (a
    // serial line's modem lines). The check after the open covers a swap between.
    error = NotRegularFileAt(path);
    if (error != 0)
        return -1;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) {
        error = errno;
        // ENXIO: a FIFO without a reader (or a device without its unit) opened for writing.
        if (error == ENXIO && NotRegularFileAt(path) != 0)
            error = kNotRegularFile;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        error = NotRegular(st);
        return -1;
    }
    // A regular file never blocks; clear the flag so reads and writes behave as usual.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadOwnFile(const std::string& path, std::string& bytes, int& error)
{
    bytes.clear();
    const int fd = OpenOwnFile(path, O_RDONLY, error);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            bytes.append(chunk, static_cast<std::size_t>(n));
    if (n < 0)
        error = errno;
    ::close(fd);
    return n == 0;
}

int AppendToOwnFile(const std::string& path, std::string_view bytes, mode_t mode, std::string_view beforeUnended)
{
    int error = 0;
    int fd = OpenOwnFile(path, O_WRONLY | O_APPEND, error);
    const bool created = fd < 0 && error == ENOENT;
    if (created)
        fd = OpenOwnFile(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, error, mode);
    if (fd < 0)
        return error;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok)
        error = errno;
    std::string data(bytes);
    if (ok && st.st_size > 0 && !beforeUnended.empty() && !EndsWithLineFeed(path, st.st_size))
        data.insert(0, beforeUnended);
    if (ok && !WriteAll(fd, data.data(), data.size())) {
        error = errno;
        ok = false;
        if (!created && ::ftruncate(fd, st.st_size) != 0)
            error = errno; // the part written stays: the reason for that is the one to tell
    }
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok && created)
        ::unlink(path.c_str());
    return ok ? 0 : error;
}

int ReplaceOwnFile(const std::string& path, std::string_view bytes)
{
    if (const int error = NotRegularFileAt(path))
        return error;
    if (!WriteFileAtomically(path, std::string(bytes)))
        return errno != 0 ? errno : EIO;
    return 0;
}

std::string OwnFileErrorText(int error)
{
    if (error == kNotRegularFile)
        return "not a regular file";
    return std::strerror(error);
}

} // namespace qv
