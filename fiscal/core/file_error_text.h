#pragma once
// Why one of Kalvane's own files could not be opened, read or written, in
// Turkish: the reason that follows a file's name in its boxes, log and
// standard-error lines.
#include <string>

namespace kv {

// `error`: an errno value, or qv::kNotRegularFile.
std::string FileErrorText(int error);

// "<path> (<reason>)".
std::string FileAndReason(const std::string& path, int error);

} // namespace kv
