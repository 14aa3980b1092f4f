/*
 * Uses the error-code form of the lookup, so a failed one returns the input; "/a/./b/../c" becomes
 * "/a/c".
 */
#include "platform/absolute_path.h"

#include <filesystem>
#include <system_error>

namespace qv {

std::string AbsolutePath(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

} // namespace qv
