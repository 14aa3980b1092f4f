#include "platform/own_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fresh_file.h"
#include "platform/profile_file.h"

namespace qv {

namespace {

// How long a lock taken by another holder is waited for: every holder of ours
// keeps it for one append or one rewrite; a holder that keeps it longer is
// not ours, and must not hold a run for ever.
constexpr int kLockWaitMs = 10000;
constexpr int kLockPollMs = 5;
// How often a file replaced or removed under the waiter is opened again.
constexpr int kLockTries = 100;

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

bool NameLeadsTo(const std::string& path, int fd)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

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
    const bool read = ReadOwnFd(fd, bytes, error);
    ::close(fd);
    return read;
}

namespace {

// Takes the lock of `fd` within the wait; 0 or the errno. A file system that
// has no such locks goes on without: the file was usable before there were locks.
int LockWithin(int fd)
{
    for (int waited = 0;; waited += kLockPollMs) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL)
            return 0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if (waited >= kLockWaitMs)
            return EWOULDBLOCK;
        const timespec pause{0, kLockPollMs * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

int OwnFileLock::Open(const std::string& path, int flags, bool create, mode_t mode)
{
    Close();
    int error = 0;
    for (int tries = 0; tries < kLockTries; ++tries) {
        bool made = false;
        int fd = OpenOwnFile(path, flags, error);
        if (fd < 0 && error == ENOENT && create) {
            fd = OpenOwnFile(path, flags | O_CREAT | O_EXCL, error, mode);
            made = fd >= 0;
            if (fd < 0 && error == EEXIST)
                continue; // another process made it first: open theirs
        }
        if (fd < 0)
            return error;
        error = LockWithin(fd);
        if (error != 0) {
            ::close(fd);
            return error;
        }
        if (NameLeadsTo(path, fd)) {
            fd_ = fd;
            created_ = made;
            return 0;
        }
        ::close(fd); // replaced or removed while we waited: the name's file now
        error = ENOENT;
        if (!create && ::access(path.c_str(), F_OK) != 0)
            return ENOENT;
    }
    return error != 0 ? error : EBUSY;
}

int OwnFileLock::Close()
{
    if (fd_ < 0)
        return 0;
    // Closing the last descriptor of the file releases the lock.
    const int rc = ::close(fd_);
    fd_ = -1;
    created_ = false;
    return rc == 0 ? 0 : errno;
}

bool ReadOwnFd(int fd, std::string& bytes, int& error)
{
    bytes.clear();
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    off_t at = 0;
    ssize_t n;
    while ((n = ::pread(fd, chunk, sizeof chunk, at)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            bytes.append(chunk, static_cast<std::size_t>(n));
            at += n;
        }
    }
    if (n < 0)
        error = errno;
    return n == 0;
}

int AppendToOwnFile(const std::string& path, std::string_view bytes, mode_t mode, std::string_view beforeUnended)
{
    OwnFileLock file;
    int error = file.Open(path, O_WRONLY | O_APPEND, true, mode);
    if (error != 0)
        return error;
    // The size is taken under the lock: what lies past it is this call's alone.
    struct stat st {};
    bool ok = ::fstat(file.Fd(), &st) == 0;
    if (!ok)
        error = errno;
    std::string data(bytes);
    if (ok && st.st_size > 0 && !beforeUnended.empty() && !EndsWithLineFeed(path, st.st_size))
        data.insert(0, beforeUnended);
    if (ok && !WriteAll(file.Fd(), data.data(), data.size())) {
        error = errno;
        ok = false;
        // A file this call made is removed (another run may have written to
        // it before this call had the lock: then it is only cut back).
        if (file.Created() && st.st_size == 0)
            ::unlink(path.c_str());
        else if (::ftruncate(file.Fd(), st.st_size) != 0)
            error = errno; // the part written stays: the reason for that is the one to tell
    }
    if (const int closed = file.Close(); closed != 0 && ok) {
        error = closed;
        ok = false;
    }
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
