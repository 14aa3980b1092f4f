#pragma once
// The folder that archive members are unpacked into: made fresh for this
// instance (mode 0700) below the temporary folder when first needed, so two
// running programs never share it and nobody else can place files in it.
// Only the folder made here is removed, with what was unpacked into it.
#include <string>

namespace qv {

class UnpackFolder {
public:
    UnpackFolder() = default;
    ~UnpackFolder() { Remove(); }
    UnpackFolder(const UnpackFolder&) = delete;
    UnpackFolder& operator=(const UnpackFolder&) = delete;

    // The folder, made on the first call; empty when it cannot be made.
    const std::string& Path();
    // The folder as made so far (empty before the first Path()).
    const std::string& Made() const { return path_; }
    // Removes the folder and everything in it; links inside are removed, never followed.
    bool Remove();

private:
    std::string path_;
};

// $TMPDIR when it names a folder, else /tmp.
std::string TemporaryFolder();

} // namespace qv
