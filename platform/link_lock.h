#pragma once
// A printer link held by one run at a time, across the processes of both
// programs: a lock file per link in a folder that every run on the machine
// shares, locked with flock, so the kernel frees it however the holder ends.
// As with the serial-port lock files of other tools, the file bears the
// holder's process id, so a person can tell who holds a link. The file is
// made readable by every user, so a free link is taken by any user's run.
//
// The lock is taken by the link's name, not by an open device: a run keeps it
// while its port is closed (the printer restarting, a USB printer's device
// gone and coming back anew), and every name that leads to one device meets
// on one lock.
#include <string>
#include <sys/types.h>

namespace qv {

// The folder of the link locks: $QV_LOCK_DIR, else the system's lock folder.
std::string LinkLockFolder();

// The link of a device path: the path with every link on the way followed,
// also to a device that is not there now, so that port-map names, other links
// and the device's own name lead to one link.
std::string DeviceLink(const std::string& path);
// The link of a network board: its address and data port.
std::string NetworkLink(const std::string& address, int tcpPort);

// The lock file's name for a link (a device path or a board), one name per link.
std::string LinkLockFileName(const std::string& link);

class LinkLock {
public:
    enum class Result {
        Held,   // this object holds the link
        InUse,  // another holder has it; HolderPid() names it when known
        Failed, // the lock file could not be made or locked; Failure() says why
    };

    LinkLock() = default;
    ~LinkLock() { Release(); }
    LinkLock(const LinkLock&) = delete;
    LinkLock& operator=(const LinkLock&) = delete;

    // Takes the link without waiting (a held one is released first).
    Result Take(const std::string& link);
    // Frees the link and removes its lock file.
    void Release();

    bool Held() const { return fd_ >= 0; }
    // The lock file taken, or tried.
    const std::string& Path() const { return path_; }
    // The process that holds the link (InUse), 0 when its file does not name
    // it (it names none, or a process that holds no lock on it).
    pid_t HolderPid() const { return holder_; }
    // Why the link could not be locked (Failed), in the system's words.
    const std::string& Failure() const { return failure_; }

private:
    int fd_ = -1;
    std::string path_;
    pid_t holder_ = 0;
    std::string failure_;
};

} // namespace qv
