/*
 * Replaces a file's whole content after checking what stands at its name.
 */
#include "fiscal/app/replace_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/own_file.h"
#include "platform/profile_file.h"

namespace kv {

int ReplaceOwnFile(const std::string& path, std::string_view bytes)
{
    struct stat st {};
    // stat follows links, so a link is judged by its target; a missing name passes.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : qv::kNotRegularFile;
    if (!qv::WriteFileAtomically(path, std::string(bytes)))
        return errno != 0 ? errno : EIO;
    return 0;
}

} // namespace kv
