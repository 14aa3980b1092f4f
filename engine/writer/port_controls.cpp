/*
 * Turns an engine speed code into bit/s, checking the range first because the cast to eBaudRate
 * would accept anything.
 */
#include "engine/writer/port_controls.h"

#include "ports/qvcom.h"

namespace qv {

static_assert(int(kBR110) == int(BR____110) && int(kBR19200) == int(BR__19200) && int(kBR256000) == int(BR_256000),
              "the engine's speed codes are the serial component's indexes");

int BaudRateOfCode(int code)
{
    if (code < 0 || code > BR_256000)
        return 0;
    return BaudRateValue(eBaudRate(code));
}

} // namespace qv
