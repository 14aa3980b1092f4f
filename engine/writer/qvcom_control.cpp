#include "engine/writer/qvcom_control.h"

#include <filesystem>

namespace qv {

std::string QVCOMControl::DevicePath()
{
    // The name the port maps to, followed through links: the maker's virtual
    // driver shows in the device it finally names.
    const std::string path = com_.DevicePath();
    if (path.empty())
        return path;
    std::error_code ec;
    const auto target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : path + "\n" + target.string();
}

} // namespace qv
