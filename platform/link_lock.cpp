#include "platform/link_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/lock_table.h"
#include "platform/own_file.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

constexpr const char* kPrefix = "QVLINK..";
// A file name stays well inside NAME_MAX; a longer link keeps its start and a hash of the whole.
constexpr std::size_t kNameMax = 200;
constexpr int kLinkHops = 40;
constexpr int kTries = 20;

std::string HashText(const std::string& text)
{
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

pid_t PidIn(int fd)
{
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0)
        return 0;
    const long pid = std::strtol(buf, nullptr, 10);
    return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// The holder of the lock on the file open at `fd`, when the file names it. A
// file can name a run that is gone: one killed left it, and a holder that
// could only read it (another user's file) could not write its own id over
// that. An id reused since would name an unrelated process, so the id counts
// only when the kernel shows that process holding this file's lock.
pid_t ConfirmedHolder(int fd)
{
    const pid_t pid = PidIn(fd);
    struct stat st {};
    if (pid <= 0 || ::fstat(fd, &st) != 0)
        return 0;
    return HoldsFlock(pid, st.st_dev, st.st_ino) ? pid : 0;
}

// Opens the lock file, never through a link, and makes it when missing. A
// file another user left is opened for reading: a lock needs no more.
int OpenLockFile(const std::string& path, int& error)
{
    for (int tries = 0; tries < kTries; ++tries) {
        int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST)
                continue;
            // Every user's runs must open it whatever our umask: a file only we
            // could open, left by a run of ours that was killed, would keep
            // their runs off the printer until we came back.
            if (fd >= 0 && ::fchmod(fd, 0644) != 0) {
                error = errno;
                ::unlink(path.c_str());
                ::close(fd);
                return -1;
            }
        }
        if (fd < 0) {
            error = errno;
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            error = errno;
        else if (!S_ISREG(st.st_mode))
            error = EINVAL; // something else stands at the lock's name
        else
            return fd;
        ::close(fd);
        return -1;
    }
    error = EAGAIN;
    return -1;
}

} // namespace

std::string LinkLockFolder()
{
    if (const char* dir = std::getenv("QV_LOCK_DIR"); dir && *dir)
        return dir;
    return "/var/lock";
}

std::string DeviceLink(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec)
        p = path;
    for (int hop = 0; hop < kLinkHops; ++hop) {
        // The folder as the system finds it, then the name in it: a link is followed even when it leads nowhere yet.
        fs::path dir = fs::weakly_canonical(p.parent_path(), ec);
        if (ec)
            dir = p.parent_path().lexically_normal();
        p = dir / p.filename();
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            break;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = target.is_absolute() ? target : dir / target;
    }
    return p.lexically_normal().string();
}

std::string NetworkLink(const std::string& address, int tcpPort)
{
    return "@" + address + ":" + std::to_string(tcpPort);
}

std::string LinkLockFileName(const std::string& link)
{
    // A device below /dev is named as the other tools name it (ttyS0, usb_lp0);
    // '/' becomes '_', and '_' and every unusual byte are escaped, so no two
    // links share a name.
    std::string rest = link;
    if (rest.rfind("/dev/", 0) == 0)
        rest.erase(0, 5);
    std::string name = kPrefix;
    for (const unsigned char c : rest) {
        if (c == '/') {
            name += '_';
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
                   || c == '+' || c == ':' || c == '@') {
            name += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            name += hex;
        }
    }
    if (name.size() > kNameMax)
        name = name.substr(0, kNameMax - 17) + "~" + HashText(link);
    return name;
}

LinkLock::Result LinkLock::Take(const std::string& link)
{
    Release();
    holder_ = 0;
    failure_.clear();
    const std::string folder = LinkLockFolder();
    path_ = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + LinkLockFileName(link);
    for (int tries = 0; tries < kTries; ++tries) {
        int error = 0;
        const int fd = OpenLockFile(path_, error);
        if (fd < 0) {
            failure_ = path_ + ": " + std::strerror(error);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int lockError = errno;
            if (lockError == EWOULDBLOCK)
                holder_ = ConfirmedHolder(fd);
            ::close(fd);
            if (lockError == EWOULDBLOCK)
                return Result::InUse;
            failure_ = path_ + ": " + std::strerror(lockError);
            return Result::Failed;
        }
        // A holder that ended removed the file it held: this lock must be on the file the name leads to now.
        if (!NameLeadsTo(path_, fd)) {
            ::close(fd);
            continue;
        }
        // The holder's process id as the serial-port lock files bear it (a
        // file of another user's, opened for reading, cannot take it).
        char pid[16];
        const int n = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
        const bool said = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid, static_cast<std::size_t>(n), 0) == n;
        static_cast<void>(said);
        fd_ = fd;
        return Result::Held;
    }
    failure_ = path_ + ": " + std::strerror(EAGAIN);
    return Result::Failed;
}

void LinkLock::Release()
{
    if (fd_ < 0)
        return;
    // Removed while still locked: whoever opened it meanwhile finds it no longer named, and opens the name again.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

} // namespace qv
