/*
 * Makes one uniquely named folder below a given parent and later deletes it with its contents.
 * path_ ties the two steps together: Create sets it only on success, and Remove clears it only
 * once the deletion went through, so a failed removal can be tried again.
 */
#include "platform/private_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qv {

namespace {
bool IsFolder(const char* path)
{
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

bool PrivateFolder::Create(const std::string& parent, const std::string& prefix)
{
    if (!IsFolder(parent.c_str()))
        return false;
    std::string tmpl = parent;
    if (tmpl.back() != '/')
        tmpl += '/';
    tmpl += prefix + "XXXXXX";
    if (!::mkdtemp(tmpl.data())) // mode 0700
        return false;
    path_ = tmpl;
    return true;
}

bool PrivateFolder::Remove()
{
    if (path_.empty())
        return true;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec); // never follows links out of the folder
    if (ec)
        return false;
    path_.clear();
    return true;
}

std::string TemporaryFolder()
{
    // An unset or empty TMPDIR fails IsFolder as well, so /tmp is tried next.
    if (const char* t = std::getenv("TMPDIR"); IsFolder(t))
        return t;
    return IsFolder("/tmp") ? "/tmp" : std::string();
}

} // namespace qv
