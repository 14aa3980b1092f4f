#include "flashtool/core/unpack_folder.h"

namespace qv {

const std::string& UnpackFolder::Path()
{
    if (folder_.Path().empty())
        folder_.Create(TemporaryFolder(), "Romburn-");
    return folder_.Path();
}

} // namespace qv
