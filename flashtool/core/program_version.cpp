/*
 * Builds the version text; the minor is padded, and from release 100 on the suffix is dropped:
 * 4.5.100 gives "4.05".
 */
#include "flashtool/core/program_version.h"

namespace qv {

std::string VersionText(const VersionNumbers& v)
{
    std::string text = std::to_string(v.major) + "." + (v.minor < 10 ? "0" : "") + std::to_string(v.minor);
    if (v.release < 100)
        text += " beta" + std::to_string(v.release);
    return text;
}

std::string ProgramVersionText()
{
    return VersionText(BuildVersion());
}

} // namespace qv
