#include "platform/build_version.h"

namespace qv {

const VersionNumbers& BuildVersion()
{
    // The numbers come from the project version in the top CMakeLists.txt.
    static const VersionNumbers v{QV_VERSION_MAJOR, QV_VERSION_MINOR, QV_VERSION_RELEASE, QV_VERSION_BUILD};
    return v;
}

} // namespace qv
