#include "fiscal/core/append_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fresh_file.h"
#include "platform/own_file.h"

namespace kv {

int AppendToOwnFile(const std::string& path, const std::string& bytes)
{
    int error = 0;
    const int fd = qv::OpenOwnFile(path, O_WRONLY | O_APPEND | O_CREAT, error, 0644);
    if (fd < 0)
        return error;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!qv::WriteAll(fd, bytes.data(), bytes.size())) {
        error = errno;
        // The part that fitted goes again: the file ends with its last whole line.
        [[maybe_unused]] const int cut = ::ftruncate(fd, st.st_size);
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace kv
