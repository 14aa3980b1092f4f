#include "flashtool/core/unpack_folder.h"

#include <cerrno>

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

} // namespace qv
