// Messages as one line of standard error.
#include <gtest/gtest.h>

#include "platform/one_line.h"

namespace qv {
namespace {

// A run of white space that holds a break or tab shrinks to one blank, so ". \n\nP" gives ". P",
// while two plain blanks between words stay. White space at either end goes, even plain blanks.
TEST(OneLine, BreaksAndTabsBecomeOneBlank)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Can't communicate with the printer. \n\nPlease check.", "Can't communicate with the printer. Please check."},
        {"Unusual status.\n  (Status=0x01)", "Unusual status. (Status=0x01)"},
        {"[After]\r\n Main Ver: [2.00]4\r\n Vix Info : 0", "[After] Main Ver: [2.00]4 Vix Info : 0"},
        {"  OK    \t1) a.mot\n", "OK 1) a.mot"},
        {"two  blanks stay", "two  blanks stay"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OneLine(c.in), c.out) << c.in;
}

} // namespace
} // namespace qv
