#pragma once
// Reading a firmware file: whole, or a piece at a time so that its text is never held whole.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "engine/image/byte_buffer.h"

namespace qv {

enum class ReadResult { Ok, CannotOpen, NoMemory, ReadFailed };

// A regular file read a piece at a time, never past the size it had when it was opened.
// Folders, pipes and devices cannot be opened as files (a FIFO would block the reader).
class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // NoMemory: a file of 4 GiB or more, which no image can hold.
    ReadResult Open(const std::string& path, std::time_t* lastWrite = nullptr);
    std::uint64_t Size() const { return size_; }
    // The next bytes, at most n: answers how many, 0 once Size() bytes were read, -1 when a
    // read failed or the file ended early.
    std::ptrdiff_t Read(std::uint8_t* out, std::size_t n);

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t done_ = 0;
};

ReadResult ReadFileBytes(const std::string& path, ByteBuffer& bytes, std::time_t* lastWrite = nullptr);

} // namespace qv
