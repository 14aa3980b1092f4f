#include "flashtool/core/unpack_folder.h"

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

std::string TemporaryFolder()
{
    const char* t = std::getenv("TMPDIR");
    return IsFolder(t) ? std::string(t) : std::string("/tmp");
}

const std::string& UnpackFolder::Path()
{
    if (path_.empty()) {
        std::string tmpl = TemporaryFolder();
        if (tmpl.back() != '/')
            tmpl += '/';
        tmpl += "Romburn-XXXXXX";
        if (::mkdtemp(tmpl.data())) // mode 0700
            path_ = tmpl;
    }
    return path_;
}

bool UnpackFolder::Remove()
{
    if (path_.empty())
        return true;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (ec)
        return false; // a failed removal is left as it is
    path_.clear();
    return true;
}

} // namespace qv
