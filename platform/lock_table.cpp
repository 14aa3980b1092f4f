/*
 * Answers from the kernel's lock list whether a process holds a flock on a given file. HoldsFlock
 * reads the list as text and hands it to TableShowsFlock, which goes through it line by line and
 * lets SameFile compare the device and inode field. A malformed line counts as no match.
 */
#include "platform/lock_table.h"

#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace qv {

namespace {

// "fe:00:10953380": the device's major and minor number in hex, the inode in decimal.
bool SameFile(const std::string& text, dev_t device, ino_t inode)
{
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    char* end = nullptr;
    const unsigned long devMajor = std::strtoul(text.c_str(), &end, 16);
    // The number must run right up to the colon: "fx:00:7" stops at the x and is refused.
    if (end != text.c_str() + first)
        return false;
    const unsigned long devMinor = std::strtoul(text.c_str() + first + 1, &end, 16);
    if (end != text.c_str() + second)
        return false;
    const unsigned long long ino = std::strtoull(text.c_str() + second + 1, &end, 10);
    return *end == '\0' && devMajor == major(device) && devMinor == minor(device) && ino == inode;
}

} // namespace

bool TableShowsFlock(std::string_view table, pid_t pid, dev_t device, ino_t inode)
{
    std::istringstream lines{std::string(table)};
    for (std::string line; std::getline(lines, line);) {
        // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10953380 0 EOF"; a waiter's line has "->" before its kind.
        std::istringstream fields(line);
        std::string number, kind, mode, access, holder, file;
        // A waiter's line puts "->" into `kind`, so it fails this test and a process still waiting
        // is not taken for the holder.
        if (!(fields >> number >> kind >> mode >> access >> holder >> file) || kind != "FLOCK")
            continue;
        if (holder == std::to_string(pid) && SameFile(file, device, inode))
            return true;
    }
    return false;
}

bool HoldsFlock(pid_t pid, dev_t device, ino_t inode)
{
    std::ifstream in("/proc/locks");
    const std::string table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return TableShowsFlock(table, pid, device, inode);
}

} // namespace qv
