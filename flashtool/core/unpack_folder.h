#pragma once
// The folder that archive members are unpacked into: a private folder made
// below the temporary folder when first needed, removed with what was
// unpacked into it.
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
    // Why the last Path() could not make the folder: where, and the system's words.
    const std::string& Failure() const { return failure_; }
    // The folder as made so far (empty before the first Path()).
    const std::string& Made() const { return folder_.Path(); }
    // Removes the folder and everything in it; links inside are removed, never followed.
    bool Remove() { return folder_.Remove(); }

private:
    PrivateFolder folder_;
    std::string failure_;
};

} // namespace qv
