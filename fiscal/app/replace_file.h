#pragma once
// Writing one of Kalvane's work files whole (Upload.ini, the files it carries):
// what stands at the name is replaced only when it is a regular file, so a
// FIFO, a device or a link to one is never taken over, and the file is never
// seen half written.
#include <string>
#include <string_view>

namespace kv {

// Answers 0, or the errno of the failing step (qv::kNotRegularFile when the
// name holds something other than a regular file).
int ReplaceOwnFile(const std::string& path, std::string_view bytes);

} // namespace kv
