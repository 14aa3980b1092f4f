#include "port_controls.h"

namespace qv {

int BaudRateOfCode(int code)
{
    static const int rates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400,
                                19200, 38400, 56000, 57600, 115200, 128000, 256000};
    if (code < 0 || code >= int(sizeof rates / sizeof rates[0]))
        return 0;
    return rates[code];
}

} // namespace qv
