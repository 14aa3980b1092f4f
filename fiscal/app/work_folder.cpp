#include "fiscal/app/work_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace kv {

namespace fs = std::filesystem;

namespace {
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string MakeBelow(std::string parent)
{
    if (!IsFolder(parent))
        return {};
    if (parent.back() != '/')
        parent += '/';
    std::string tmpl = parent + "KALVANE-XXXXXX";
    if (!::mkdtemp(tmpl.data())) // mode 0700
        return {};
    return tmpl + "/";
}
} // namespace

std::string GetTempFolder()
{
    if (const char* t = std::getenv("TMPDIR"); t && IsFolder(t))
        return t;
    return IsFolder("/tmp") ? "/tmp" : std::string();
}

bool WorkFolder::Create(const std::string& tempFolder, const std::string& exeFolder)
{
    path_ = MakeBelow(tempFolder);
    if (path_.empty())
        path_ = MakeBelow(exeFolder);
    return !path_.empty();
}

bool WorkFolder::Remove()
{
    if (path_.empty())
        return true;
    std::error_code ec;
    fs::remove_all(path_, ec); // never follows links out of the folder
    const bool ok = !ec;
    if (ok)
        path_.clear();
    return ok;
}

} // namespace kv
