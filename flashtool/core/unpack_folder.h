#pragma once
// The folder that archive members are unpacked into: a private folder made
// below the temporary folder when first needed, removed with what was
// unpacked into it. Each archive is unpacked into a folder of its own inside
// it, where no other archive's files are.
#include <string>

#include "platform/private_folder.h"

namespace qv {

class UnpackFolder {
public:
    UnpackFolder() = default;
    ~UnpackFolder() { Remove(); }
    UnpackFolder(const UnpackFolder&) = delete;
    UnpackFolder& operator=(const UnpackFolder&) = delete;

    // The folder, made on the first call; empty when it cannot be made.
    const std::string& Path();
    // A new, empty folder inside it (mode 0700) for one archive's members;
    // empty when it cannot be made.
    std::string NewArchiveFolder();
    // Why the last Path() or NewArchiveFolder() could not make its folder: where, and the system's words.
    const std::string& Failure() const { return failure_; }
    // The folder as made so far (empty before the first Path()).
    const std::string& Made() const { return folder_.Path(); }
    // Whether `path` lies inside the folder, however it is written.
    bool Holds(const std::string& path) const;
    // Removes the folder and everything in it; links inside are removed, never followed.
    bool Remove() { return folder_.Remove(); }

private:
    PrivateFolder folder_;
    std::string failure_;
    int archives_ = 0; // the folders made for archives, which are named by their number
};

} // namespace qv
