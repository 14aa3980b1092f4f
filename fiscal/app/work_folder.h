#pragma once
// The program's work folder: a private folder of its own below the temporary
// folder, or below the program's folder when there is none.
#include <string>
#include <vector>

#include "platform/private_folder.h"

namespace kv {

class WorkFolder {
public:
    WorkFolder() = default;
    ~WorkFolder() = default;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Makes "KALVANE-XXXXXX" below `tempFolder`, else below `exeFolder`.
    // False when neither works; Failures() then says where it was tried and why.
    bool Create(const std::string& tempFolder, const std::string& exeFolder);
    // Removes the folder made by Create with what is in it: it is private to
    // this process and the programs it starts. Nothing else is touched.
    bool Remove();

    // With a trailing '/'; empty until created.
    const std::string& Path() const { return path_; }

    // Each folder the last Create tried in vain, with its errno.
    struct Failure {
        std::string parent;
        int error;
    };
    const std::vector<Failure>& Failures() const { return failures_; }

private:
    bool TryBelow(const std::string& parent);

    qv::PrivateFolder folder_;
    std::string path_;
    std::vector<Failure> failures_;
};

} // namespace kv
