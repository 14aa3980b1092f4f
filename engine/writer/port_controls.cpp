#include "port_controls.h"

#include "qvcom.h"

namespace qv {

static_assert(kBR110 == BR____110 && kBR19200 == BR__19200 && kBR256000 == BR_256000,
              "the engine's speed codes are the serial component's indexes");

int BaudRateOfCode(int code)
{
    if (code < 0 || code > BR_256000)
        return 0;
    return BaudRateValue(eBaudRate(code));
}

} // namespace qv
