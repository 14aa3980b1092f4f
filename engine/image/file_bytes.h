#pragma once
// Reads a whole regular file into memory in one read.
#include <ctime>
#include <string>

#include "byte_buffer.h"

namespace qv {

enum class ReadResult { Ok, CannotOpen, NoMemory, ReadFailed };

// Folders, pipes and devices cannot be opened as files (a FIFO would block the reader).
ReadResult ReadFileBytes(const std::string& path, ByteBuffer& bytes, std::time_t* lastWrite = nullptr);

} // namespace qv
