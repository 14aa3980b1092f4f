#pragma once
// A folder of this process's own: made fresh (mode 0700) so that two running
// programs never share one and nobody else can place files in it. Removing it
// takes only what it made, with what is inside; links inside are removed,
// never followed.
#include <string>

namespace qv {

class PrivateFolder {
public:
    PrivateFolder() = default;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Makes `prefix` followed by six random characters below `parent`; false
    // when `parent` is no folder or the folder cannot be made.
    bool Create(const std::string& parent, const std::string& prefix);
    // Removes the folder made by Create; a failed removal keeps the path.
    bool Remove();

    // Without a trailing '/'; empty until made.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// $TMPDIR when it names a folder, else /tmp when it exists; empty when none.
std::string TemporaryFolder();

} // namespace qv
