#pragma once
// The kernel's table of file locks (/proc/locks): who holds a lock, whatever
// a file says of its holder. A table that cannot be read shows no holder.
#include <string_view>
#include <sys/types.h>

namespace qv {

// Whether process `pid` holds (not waits for) a flock on the file of
// `device` and `inode`.
bool HoldsFlock(pid_t pid, dev_t device, ino_t inode);

// The same, read from `table`, text in the form of /proc/locks.
bool TableShowsFlock(std::string_view table, pid_t pid, dev_t device, ino_t inode);

} // namespace qv
