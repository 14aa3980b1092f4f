/*
 * Tables of run results check the two steps from a result to what the process returns. ExitCodeMap
 * turns a result into a full 32-bit code, and ProcessExitStatus reduces that to the single byte a
 * process status can hold. The second step must not let a failure look like success when its low
 * byte is zero.
 */
#include <gtest/gtest.h>

#include "flashtool/core/exit_code.h"

namespace qv {
namespace {

TEST(ExitCodeMap, Rows)
{
    // The rows sit on the edges of the mapped ranges: 10300 to 10309 become 40 to 49 while 10310
    // passes unchanged, and 400 and 500 give 22 while 399 and 501 stay as they are.
    const struct {
        std::int32_t result, code;
    } cases[] = {
        {100, 0},  {0, 0},     {41, 11},  {40, 12},   {14, 13},    {15, 13},    {16, 13},    {13, 13},
        {50, 13},  {53, 13},   {57, 13},  {58, 58},   {10300, 40}, {10301, 41}, {10309, 49}, {10310, 10310},
        {400, 22}, {401, 22},  {500, 22}, {501, 501}, {399, 399},  {600, 53},   {601, 54},   {602, 55},
        {70, 70},  {101, 101}, {11, 11},  {12, 12},   {90, 90},    {-5, -5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExitCodeMap(c.result), c.code) << "RunResult " << c.result;
}

TEST(ExitCodeMap, ProcessStatusNeverReadsZeroAfterFailure)
{
    const struct {
        std::int32_t result;
        int status;
    } cases[] = {
        {100, 0},
        {0, 0},
        {10300, 40},
        {70, 70},
        {501, 501 & 0xFF},
        {603, 603 & 0xFF},
        // Low byte 0 but not success: a fixed non-zero code.
        {256, kUnreadableFailureExit},
        {512, kUnreadableFailureExit},
        {-256, kUnreadableFailureExit},
        {-1, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessExitStatus(c.result), c.status) << "RunResult " << c.result;
        // Only 0 and 100 mean success. A plain mask would turn 256 into 0, whereas 501 becomes 245
        // and -1 becomes 255.
        if (c.result != 0 && c.result != 100) {
            EXPECT_NE(ProcessExitStatus(c.result), 0) << "RunResult " << c.result;
        }
    }
}

} // namespace
} // namespace qv
