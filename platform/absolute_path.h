#pragma once
// A path from the root, for names that must mean the same file after the
// current folder changed or in another process's folder.
#include <string>

namespace qv {

// `path` read against the current folder, with "." and ".." resolved in the
// text (links are not followed); an empty path, or one the system cannot
// place, stays as it is.
std::string AbsolutePath(const std::string& path);

} // namespace qv
