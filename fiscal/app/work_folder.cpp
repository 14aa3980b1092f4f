/*
 * Tries the temporary folder, then the program's folder, and records each failed attempt with its
 * errno. Failures() can therefore hold an entry even after Create succeeded.
 */
#include "fiscal/app/work_folder.h"

#include <sys/stat.h>

#include <cerrno>

namespace kv {

bool WorkFolder::TryBelow(const std::string& parent)
{
    // No temporary folder at all is no failure: the program's folder is the place then.
    if (parent.empty())
        return false;
    struct stat st {};
    int error = 0;
    // errno is copied in the failing branch, before push_back, whose allocation could change it.
    if (::stat(parent.c_str(), &st) != 0)
        error = errno;
    else if (!S_ISDIR(st.st_mode))
        error = ENOTDIR;
    else if (folder_.Create(parent, "KALVANE-"))
        return true;
    else
        error = errno;
    failures_.push_back({parent, error});
    return false;
}

bool WorkFolder::Create(const std::string& tempFolder, const std::string& exeFolder)
{
    failures_.clear();
    if (!TryBelow(tempFolder) && !TryBelow(exeFolder))
        return false;
    path_ = folder_.Path() + "/";
    return true;
}

bool WorkFolder::Remove()
{
    // On failure path_ stays set, so Path() still names the folder.
    if (!folder_.Remove())
        return false;
    path_.clear();
    return true;
}

} // namespace kv
