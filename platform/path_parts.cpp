/*
 * Cuts a path at its last '/' as plain text: "/dev/" gives an empty name and "/dev".
 */
#include "platform/path_parts.h"

namespace qv {

std::string PathFileName(const std::string& path)
{
    const auto at = path.rfind('/');
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string PathFolder(const std::string& path)
{
    const auto at = path.rfind('/');
    return at == std::string::npos ? std::string(".") : path.substr(0, at == 0 ? 1 : at);
}

} // namespace qv
