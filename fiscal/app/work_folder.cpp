#include "fiscal/app/work_folder.h"

namespace kv {

bool WorkFolder::Create(const std::string& tempFolder, const std::string& exeFolder)
{
    if (!folder_.Create(tempFolder, "KALVANE-") && !folder_.Create(exeFolder, "KALVANE-"))
        return false;
    path_ = folder_.Path() + "/";
    return true;
}

bool WorkFolder::Remove()
{
    if (!folder_.Remove())
        return false;
    path_.clear();
    return true;
}

} // namespace kv
