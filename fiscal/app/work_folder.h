#pragma once
// The program's work folder: a private folder of its own below the temporary
// folder, or below the program's folder when there is none.
#include <string>

#include "platform/private_folder.h"

namespace kv {

class WorkFolder {
public:
    WorkFolder() = default;
    ~WorkFolder() = default;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Makes "KALVANE-XXXXXX" below `tempFolder`, else below `exeFolder`.
    // False when neither works.
    bool Create(const std::string& tempFolder, const std::string& exeFolder);
    // Removes the folder made by Create with what is in it: it is private to
    // this process and the programs it starts. Nothing else is touched.
    bool Remove();

    // With a trailing '/'; empty until created.
    const std::string& Path() const { return path_; }

private:
    qv::PrivateFolder folder_;
    std::string path_;
};

} // namespace kv
