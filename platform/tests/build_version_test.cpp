#include <gtest/gtest.h>

#include <string>

#include "platform/build_version.h"

// The programs show the version the project declares, not one of their own.
TEST(BuildVersion, IsTheProjectVersion)
{
    const qv::VersionNumbers& v = qv::BuildVersion();
    EXPECT_EQ(std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.release) + "."
                  + std::to_string(v.build),
              QV_PROJECT_VERSION);
}
