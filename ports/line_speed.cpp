/*
 * Setting a speed reads the tty's current termios2, replaces the speed fields alone, writes it
 * back and then reads the rate again, since an accepted ioctl does not prove the rate. One table
 * pairs B-codes with bit rates for both directions.
 */
#include "ports/line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace qv {

namespace {

struct Rate {
    unsigned code;
    int baud;
};

constexpr Rate kRates[] = {
    {B50, 50},           {B75, 75},         {B110, 110},         {B134, 134},         {B150, 150},
    {B200, 200},         {B300, 300},       {B600, 600},         {B1200, 1200},       {B1800, 1800},
    {B2400, 2400},       {B4800, 4800},     {B9600, 9600},       {B19200, 19200},     {B38400, 38400},
    {B57600, 57600},     {B115200, 115200}, {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
    {B576000, 576000},   {B921600, 921600}, {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
    {B2000000, 2000000},
};

} // namespace

bool SetLineSpeed(int fd, int baud)
{
    if (baud <= 0)
        return false;
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    // A rate missing from the table, such as 14400, keeps BOTHER, which tells the kernel to take
    // the number in the speed fields.
    unsigned code = BOTHER;
    for (const Rate& r : kRates)
        if (r.baud == baud)
            code = r.code;
    // Old code bits must go first, or they would mix with the new ones. The input code sits
    // IBSHIFT bits above the output code.
    tio.c_cflag &= ~(CBAUD | CIBAUD);
    tio.c_cflag |= code | (code << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(baud);
    tio.c_ospeed = static_cast<speed_t>(baud);
    if (ioctl(fd, TCSETS2, &tio) != 0)
        return false;
    // A driver rounds to the rates its clock can make; refuse what lands
    // beyond the tolerance of an asynchronous line.
    const int got = GetLineSpeed(fd);
    if (got <= 0)
        return false;
    // Three percent either way: for 9600, 9888 passes (28800 against 28800) and 9889 fails.
    const long diff = static_cast<long>(got) - baud;
    return (diff < 0 ? -diff : diff) * 100 <= static_cast<long>(baud) * 3;
}

int GetLineSpeed(int fd)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return -1;
    const unsigned code = tio.c_cflag & CBAUD;
    if (code == BOTHER)
        return static_cast<int>(tio.c_ospeed);
    for (const Rate& r : kRates)
        if (r.code == code)
            return r.baud;
    // A code outside the table, B0 included, counts as failure, so SetLineSpeed then answers false
    // too.
    return -1;
}

} // namespace qv
