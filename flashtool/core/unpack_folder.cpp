#include "flashtool/core/unpack_folder.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#include "platform/absolute_path.h"
#include "platform/own_file.h"

namespace qv {

const std::string& UnpackFolder::Path()
{
    if (!folder_.Path().empty())
        return folder_.Path();
    const std::string parent = TemporaryFolder();
    if (parent.empty())
        failure_ = "no temporary folder ($TMPDIR or /tmp) to unpack into";
    else if (!folder_.Create(parent, "Romburn-"))
        failure_ = "can't make the unpack folder below " + parent + ": " + OwnFileErrorText(errno);
    else
        failure_.clear();
    return folder_.Path();
}

std::string UnpackFolder::NewArchiveFolder()
{
    const std::string root = Path();
    if (root.empty())
        return {};
    // Only this instance writes into its private folder: a name taken is one it made.
    for (;;) {
        const std::string folder = root + "/" + std::to_string(++archives_);
        if (::mkdir(folder.c_str(), 0700) == 0)
            return folder;
        if (errno != EEXIST) {
            failure_ = "can't make the unpack folder below " + root + ": " + OwnFileErrorText(errno);
            return {};
        }
    }
}

namespace {

// The path with its links followed as far as they exist, so that no other way
// of writing a name reaches into the folder unnoticed.
std::string Resolved(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(AbsolutePath(path), ec);
    return ec ? AbsolutePath(path) : p.string();
}

} // namespace

bool UnpackFolder::Holds(const std::string& path) const
{
    const std::string& root = folder_.Path();
    if (root.empty() || path.empty())
        return false;
    return Resolved(path).rfind(Resolved(root) + "/", 0) == 0;
}

} // namespace qv
