/*
 * Checks which device path a port name resolves to: a symlink in the mapping folder comes first,
 * then a built-in rule for each family of names, and otherwise no path.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/port_map.h"
#include "platform/scoped_port_map.h"

namespace fs = std::filesystem;

class PortMap : public ::testing::Test {
protected:
    qv::testing_support::ScopedPortMap map_;
    // Initialised from map_, so it must stay declared after it.
    const fs::path dir_ = map_.Dir();
};

TEST_F(PortMap, ExplicitLinkWinsOverDefault)
{
    const fs::path target = dir_ / "device";
    std::FILE* f = std::fopen(target.c_str(), "w");
    std::fclose(f);
    fs::create_symlink(target, dir_ / "COM3");

    // The answer is the link's own path, not the device it points to.
    EXPECT_EQ(qv::ResolvePort("COM3"), (dir_ / "COM3").string());
    EXPECT_EQ(qv::ResolvePort("com3"), (dir_ / "COM3").string());
    EXPECT_TRUE(qv::PortExists("COM3"));
    const auto listed = qv::ListPorts("COM");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "COM3"), listed.end());
}

TEST_F(PortMap, DefaultsAndUnknownNames)
{
    const struct {
        const char* name;
        const char* path; // nullptr: no path
    } cases[] = {
        {"COM1", "/dev/ttyS0"},        {"COM12", "/dev/ttyS11"}, {"LPT1", "/dev/lp0"}, {"QVUSB000", "/dev/usb/lp0"},
        {"QVUSB012", "/dev/usb/lp12"}, {"COM0", nullptr},        {"COM", nullptr},     {"PRN", nullptr},
        {"QVUSB1", nullptr},           {"COM1x", nullptr},       {"", nullptr},
    };
    // COM and LPT count from 1 but their devices from 0, so COM12 gives ttyS11; QVUSB needs three
    // digits and keeps its number.
    for (const auto& c : cases) {
        const auto got = qv::ResolvePort(c.name);
        if (c.path)
            EXPECT_EQ(got, std::string(c.path)) << c.name;
        else
            EXPECT_FALSE(got.has_value()) << c.name;
    }
}
