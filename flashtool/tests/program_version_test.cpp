/*
 * Checks the version text in a table: the minor number takes two digits, and a beta suffix appears
 * in the cases whose last number is not zero.
 */
#include <gtest/gtest.h>

#include "flashtool/core/program_version.h"

namespace qv {
namespace {

TEST(ProgramVersion, WrittenAsTheWindowsShowIt)
{
    const struct {
        VersionNumbers numbers;
        const char* text;
    } cases[] = {
        {{4, 0, 2, 1}, "4.00 beta2"},
        {{5, 1, 7, 3}, "5.01 beta7"},
        {{4, 10, 100, 0}, "4.10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionText(c.numbers), c.text) << c.text;
}

} // namespace
} // namespace qv
