/*
 * Sets and reads a terminal's speed through the kernel's termios2 calls; one table translates
 * between plain rates and B-codes in both directions.
 */
#include "tty_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace sim {

namespace {
struct Rate {
    unsigned code;
    int baud;
};
constexpr Rate kRates[] = {
    {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},         {B150, 150},
    {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},       {B1800, 1800},
    {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},     {B38400, 38400},
    {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800},   {B921600, 921600},
};
} // namespace

bool SetTtySpeed(int fd, int baud)
{
    struct termios2 t {};
    if (baud <= 0 || ::ioctl(fd, TCGETS2, &t) != 0)
        return false;
    // BOTHER makes the kernel take the rate from c_ispeed and c_ospeed. It stays when the table
    // has no match, so 250000 is set as a plain number.
    unsigned code = BOTHER;
    for (const Rate& r : kRates)
        if (r.baud == baud)
            code = r.code;
    t.c_cflag &= ~(CBAUD | CIBAUD);
    // The shifted copy sets the input rate, the unshifted one the output rate.
    t.c_cflag |= code | (code << IBSHIFT);
    t.c_ispeed = speed_t(baud);
    t.c_ospeed = speed_t(baud);
    return ::ioctl(fd, TCSETS2, &t) == 0;
}

int GetTtySpeed(int fd)
{
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return -1;
    unsigned code = t.c_cflag & CBAUD;
    if (code == BOTHER)
        return int(t.c_ospeed);
    // A B-code is not the rate itself, so it has to be looked up.
    for (const Rate& r : kRates)
        if (r.code == code)
            return r.baud;
    return -1;
}

} // namespace sim
