/*
 * Reads a regular file through a descriptor that FileReader owns, either in pieces or whole into a
 * ByteBuffer. Open fixes the size, and Read counts against it, so bytes appended later are not
 * delivered and a file that shrinks is an error.
 */
#include "engine/image/file_bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

FileReader::~FileReader()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

ReadResult FileReader::Open(const std::string& path, std::time_t* lastWrite)
{
    // O_NONBLOCK lets the open of a FIFO return at once, so that the type check below can refuse
    // it. After a refusal the descriptor stays in fd_ and the destructor closes it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        return ReadResult::CannotOpen;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        return ReadResult::CannotOpen;
    }
    if (lastWrite != nullptr) {
        *lastWrite = st.st_mtime;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    if (size_ > std::numeric_limits<std::uint32_t>::max()) {
        return ReadResult::NoMemory;
    }
    return ReadResult::Ok;
}

std::ptrdiff_t FileReader::Read(std::uint8_t* out, std::size_t n)
{
    // Cannot go below zero, since each request is cut to what is left.
    const std::uint64_t left = size_ - done_;
    if (n > left) {
        n = static_cast<std::size_t>(left);
    }
    if (n == 0) {
        return 0;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, out, n);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // n is above zero here, so a result of 0 means the file ended before its recorded size.
        if (got <= 0) {
            return -1;
        }
        done_ += static_cast<std::uint64_t>(got);
        return got;
    }
}

ReadResult ReadFileBytes(const std::string& path, ByteBuffer& bytes, std::time_t* lastWrite)
{
    bytes.Free();
    FileReader file;
    if (const ReadResult opened = file.Open(path, lastWrite); opened != ReadResult::Ok) {
        return opened;
    }
    if (!bytes.Allocate(static_cast<std::size_t>(file.Size()))) {
        return ReadResult::NoMemory;
    }
    std::size_t done = 0;
    // A read may deliver less than asked, hence the loop. An empty file skips it and is Ok with a
    // held buffer of size 0.
    while (done < bytes.size()) {
        const std::ptrdiff_t n = file.Read(bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            bytes.Free();
            return ReadResult::ReadFailed;
        }
        done += static_cast<std::size_t>(n);
    }
    return ReadResult::Ok;
}

} // namespace qv
