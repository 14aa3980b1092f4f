#pragma once
// The parts of a path of this file system. Only '/' ends a folder here: a
// backslash is a character of a file's name like any other, so a name the
// shell, the program's own path or a drop gives is never cut at it.
#include <string>

namespace qv {

// What follows the last '/'; the whole path when it holds none.
std::string PathFileName(const std::string& path);
// What precedes the last '/': "/" for a file in the root, "." for a path
// without a folder.
std::string PathFolder(const std::string& path);

} // namespace qv
