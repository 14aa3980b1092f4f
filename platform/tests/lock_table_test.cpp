#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include "platform/lock_table.h"

namespace qv {
namespace {

// Only a process that holds a flock on that very file is its holder: not one
// that waits for it, nor a lock of another kind or on another file.
TEST(LockTable, ShowsOnlyTheHolderOfAFlockOnTheFile)
{
    const std::string table = "1: FLOCK  ADVISORY  WRITE 4242 fe:01:1234 0 EOF\n"
                              "1: -> FLOCK  ADVISORY  WRITE 4343 fe:01:1234 0 EOF\n"
                              "2: POSIX  ADVISORY  WRITE 4444 fe:01:1234 0 EOF\n"
                              "3: FLOCK  ADVISORY  WRITE 4545 fe:01:12345 0 EOF\n"
                              "4: FLOCK  ADVISORY  WRITE 4646 103:1a:1234 0 EOF\n";
    const dev_t disk = makedev(0xfe, 0x01);
    const struct {
        const char* name;
        pid_t pid;
        dev_t device;
        ino_t inode;
        bool shown;
    } rows[] = {
        {"the holder", 4242, disk, 1234, true},
        {"a process that waits for the lock", 4343, disk, 1234, false},
        {"a lock of another kind", 4444, disk, 1234, false},
        {"a holder of another file", 4545, disk, 1234, false},
        {"the holder, device numbers in hex", 4646, makedev(0x103, 0x1a), 1234, true},
        {"device numbers read as decimal", 4646, makedev(103, 1), 1234, false},
        {"the holder's id cut short", 424, disk, 1234, false},
        {"the holder on another device", 4242, makedev(0xfe, 0x02), 1234, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(TableShowsFlock(table, r.pid, r.device, r.inode), r.shown) << r.name;
}

} // namespace
} // namespace qv
