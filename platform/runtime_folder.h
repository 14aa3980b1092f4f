#pragma once
// The folder for a user's files that live while a program runs (an instance
// lock and its socket): one that only the user can write, so that no other
// local user can place a file there that blocks or fools the program.
#include <string>

namespace qv {

struct RuntimeFolder {
    std::string path;  // without a trailing '/'; empty when there is none
    std::string error; // why there is none
};

// $XDG_RUNTIME_DIR when it names a folder of the user's own that nobody else
// may write; else `name` followed by "-" and the user id below the temporary
// folder, made with mode 0700 when missing and taken only when it is a folder
// (no link) of the user's own with no access for anyone else.
RuntimeFolder UserRuntimeFolder(const std::string& name);

} // namespace qv
