#pragma once
// The engine's speed code of a simulated printer's line speed.
#include "engine/writer/port_controls.h"

namespace qv::testing_support {

// kBR9600 for a speed the codes do not have.
inline int BaudCode(int bps)
{
    for (int code = 0; code <= kBR256000; ++code)
        if (BaudRateOfCode(code) == bps)
            return code;
    return kBR9600;
}

} // namespace qv::testing_support
