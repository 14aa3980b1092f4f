#pragma once
// Writing a file so that a failure never leaves a half-written target: a
// fresh file of our own beside it, written whole, then renamed over it.
#include <cstddef>
#include <string>

namespace qv {

// Writes all n bytes, going on after signals; false on any failure.
bool WriteAll(int fd, const char* p, std::size_t n);

// Creates and opens for writing a file that did not exist below `dir`
// (AT_FDCWD: the working folder), named `stem`, the process id, `separator`
// and an attempt number; a link in the way is never followed. Answers the
// descriptor, or -1 when none could be made; `name` gets the last name tried.
int CreateFreshFile(int dir, const std::string& stem, const char* separator, std::string& name);

} // namespace qv
