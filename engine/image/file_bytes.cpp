#include "file_bytes.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

ReadResult ReadFileBytes(const std::string& path, ByteBuffer& bytes, std::time_t* lastWrite) {
    bytes.Free();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return ReadResult::CannotOpen;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::CannotOpen;
    }
    if (lastWrite != nullptr) {
        *lastWrite = st.st_mtime;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > std::numeric_limits<std::uint32_t>::max() || !bytes.Allocate(static_cast<std::size_t>(size))) {
        ::close(fd);
        return ReadResult::NoMemory;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            bytes.Free();
            return ReadResult::ReadFailed;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ReadResult::Ok;
}

} // namespace qv
