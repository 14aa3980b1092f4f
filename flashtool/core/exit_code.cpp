#include "flashtool/core/exit_code.h"

namespace qv {

std::int32_t ExitCodeMap(std::int32_t r)
{
    // Rows are tried top to bottom and applied once; no result of an earlier
    // row is fed into a later one, so a first match is the whole rule.
    if (r == 41)
        return 11;
    if (r == 40)
        return 12;
    if (r == 14 || r == 15 || r == 16)
        return 13;
    if (r >= 50 && r <= 57)
        return 13;
    if (r >= 10300 && r <= 10309)
        return 40 + (r - 10300);
    if (r >= 400 && r <= 500)
        return 22;
    if (r == 600)
        return 53;
    if (r == 601)
        return 54;
    if (r == 602)
        return 55;
    if (r == 100)
        return 0;
    return r;
}

int ProcessExitStatus(std::int32_t runResult)
{
    const std::int32_t mapped = ExitCodeMap(runResult);
    if (mapped == 0)
        return 0; // 0 (nothing set) or 100 (success)
    const int low = static_cast<int>(static_cast<std::uint32_t>(mapped) & 0xFFu);
    return low == 0 ? kUnreadableFailureExit : low;
}

} // namespace qv
