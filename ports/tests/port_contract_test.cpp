// The rules every port class keeps, run over each class: add a rig and one
// entry to kPortKinds for a new class.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "ports/qvccc.h"
#include "ports/qvcom.h"
#include "ports/qvlpt.h"
#include "ports/qvnet.h"
#include "ports/qvusb.h"
#include "ports/tests/com_rig.h"
#include "ports/tests/net_rig.h"

namespace {

// A port of one class with whatever it needs to open (a peer, a mapped path).
struct PortRig {
    // The rigs are owned and destroyed as unique_ptr<PortRig>, so without a virtual destructor the
    // port and its pty would not be torn down properly.
    virtual ~PortRig() = default;
    virtual qv::TQVCCC& Port() = 0;
    // Maps the port's name to a missing device, or back to its own (the
    // ports that open a device).
    virtual void Unplug(bool /*gone*/) {}
};

// Does not exist, so an open through the map fails with ENOENT, the error the device contract
// compares with.
constexpr const char* kMissingDevice = "/nonexistent/qvport";

// The port is declared after the rig, so it is destroyed first, while the pty and the map it uses
// still exist. The LPT and USB rigs keep the same order.
struct ComPortRig : PortRig {
    ComPortRig()
    {
        // COM7 by default, given as index 6, since the port setting counts from zero.
        com.SetPort(rig.PortIndex());
        com.SetRWMode(true);
    }
    qv::TQVCCC& Port() override { return com; }
    void Unplug(bool gone) override
    {
        // Linking the name again replaces its target, so the same call unplugs the device and
        // restores it.
        rig.map.Link("COM" + std::to_string(rig.com), gone ? kMissingDevice : rig.pty.SlavePath());
    }
    qv::testing_support::ComRig rig;
    qv::TQVCOM com;
};

struct LptPortRig : PortRig {
    LptPortRig()
    {
        dir.Link("LPT2", pty.SlavePath());
        // Index 1 is LPT2, the name linked above.
        lpt.Port = 1;
        lpt.SetRWMode(true);
    }
    qv::TQVCCC& Port() override { return lpt; }
    void Unplug(bool gone) override { dir.Link("LPT2", gone ? kMissingDevice : pty.SlavePath()); }
    qv::testing_support::ScopedPortMap dir;
    qv::testing_support::PtyPair pty;
    qv::TQVLPT lpt;
};

struct UsbPortRig : PortRig {
    UsbPortRig()
    {
        dir.Link("QVUSB003", pty.SlavePath());
        // No shift by one here, unlike the COM and LPT ports: 3 is QVUSB003.
        usb.Port = 3;
        usb.SysfsRoot = dir.Dir().string(); // no sysfs entries: data only
        usb.SetRWMode(true);
    }
    qv::TQVCCC& Port() override { return usb; }
    void Unplug(bool gone) override { dir.Link("QVUSB003", gone ? kMissingDevice : pty.SlavePath()); }
    qv::testing_support::ScopedPortMap dir;
    qv::testing_support::PtyPair pty;
    qv::TQVUSB usb;
};

struct NetPortRig : PortRig {
    // Start copies the board's address and port numbers into the port, so it has to run before a
    // test opens it.
    NetPortRig() { rig.Start(); }
    qv::TQVCCC& Port() override { return rig.net; }
    qv::testing_support::NetRig rig{"127.0.40.2"};
};

// Holds a factory and not a rig: each test makes a fresh rig in SetUp, so a port left open by one
// test does not reach the next.
struct PortKind {
    std::string name;
    std::function<std::unique_ptr<PortRig>()> make;
};

// GoogleTest finds this by argument-dependent lookup and shows the class name in its messages;
// without it the parameter would be printed as raw bytes.
void PrintTo(const PortKind& kind, std::ostream* os)
{
    *os << kind.name;
}

// The ports that open a device come first: the device contract takes the
// first kDevicePortKinds.
constexpr std::size_t kDevicePortKinds = 3;
const PortKind kPortKinds[] = {
    {"TQVCOM", [] { return std::make_unique<ComPortRig>(); }},
    {"TQVLPT", [] { return std::make_unique<LptPortRig>(); }},
    {"TQVUSB", [] { return std::make_unique<UsbPortRig>(); }},
    {"TQVNET", [] { return std::make_unique<NetPortRig>(); }},
};

class PortContract : public ::testing::TestWithParam<PortKind> {
protected:
    void SetUp() override
    {
        rig = GetParam().make();
        // Switched on so that a test expecting no debug events cannot pass merely because they are
        // off.
        port().SetDebugPrint(true);
        port().OnDebugPrint = [this](qv::TQVCCC*, const char*, int, int) { ++debugEvents; };
        port().OnConnect = [this](qv::TQVCCC*) { ++connects; };
        port().OnDisconnect = [this](qv::TQVCCC*) { ++disconnects; };
    }
    qv::TQVCCC& port() { return rig->Port(); }

    std::unique_ptr<PortRig> rig;
    int debugEvents = 0;
    int connects = 0;
    int disconnects = 0;
};

// The counts start at -7, so a 0 afterwards shows that the refused call wrote it.
TEST_P(PortContract, ClosedPortAnswersNotOpenWithCountZero)
{
    char buf[8] = "abcdefg";
    for (int length : {1, 7}) {
        int count = -7;
        EXPECT_EQ(port().Write(buf, length, &count), 1) << length;
        EXPECT_EQ(count, 0);
        count = -7;
        EXPECT_EQ(port().Read(buf, length, &count), 1) << length;
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(port().Write(buf, 3, nullptr), 1);
    EXPECT_EQ(port().Read(buf, 3, nullptr), 1);
    EXPECT_FALSE(port().GetIsOpen());
    EXPECT_EQ(port().GetReceiveDataSize(), 0);
    EXPECT_EQ(debugEvents, 0);
}

// Zero and negative lengths succeed with code 0, where a closed port answers 1, and they raise no
// debug event.
TEST_P(PortContract, NonPositiveLengthOnAnOpenPortIsDoneWithCountZero)
{
    ASSERT_EQ(port().Open(), 0);
    char buf[8] = {};
    for (int length : {0, -1, -1000}) {
        int count = -7;
        EXPECT_EQ(port().Write(buf, length, &count), 0) << length;
        EXPECT_EQ(count, 0);
        count = -7;
        EXPECT_EQ(port().Read(buf, length, &count), 0) << length;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(port().Write(buf, length, nullptr), 0);
        EXPECT_EQ(port().Read(buf, length, nullptr), 0);
    }
    EXPECT_EQ(debugEvents, 0);
    // A null count does not change what the operation does.
    EXPECT_EQ(port().Write("xy", 2, nullptr), 0);
    // Exactly one: the empty lengths above added nothing, and this write counts once.
    EXPECT_EQ(debugEvents, 1);
    port().Close();
}

// Repeated calls answer 0 but are no new event: two opens raise one OnConnect, two closes one
// OnDisconnect.
TEST_P(PortContract, OpenTwiceAndCloseTwice)
{
    ASSERT_EQ(port().Open(), 0);
    EXPECT_TRUE(port().GetIsOpen());
    EXPECT_EQ(port().Open(), 0);
    EXPECT_TRUE(port().GetIsOpen());
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(port().Close(), 0);
    EXPECT_FALSE(port().GetIsOpen());
    EXPECT_EQ(port().Close(), 0);
    EXPECT_EQ(disconnects, 1);
    // A closed port opens again.
    EXPECT_EQ(port().Open(), 0);
    EXPECT_EQ(port().Close(), 0);
}

// The ports that open a device.
class DevicePortContract : public PortContract {};

TEST_P(DevicePortContract, AFailedOpenSaysWhyUntilAnOpenSucceeds)
{
    rig->Unplug(true);
    EXPECT_NE(port().Open(), 0);
    EXPECT_FALSE(port().GetIsOpen());
    // OpenFailure holds the system's own text for the error, and a successful open empties it.
    EXPECT_EQ(port().OpenFailure, std::strerror(ENOENT));
    rig->Unplug(false);
    ASSERT_EQ(port().Open(), 0);
    EXPECT_EQ(port().OpenFailure, "");
    port().Close();
}

// The lambda makes the class name the test's suffix, so the names in the table must be unique and
// hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(AllPorts, PortContract, ::testing::ValuesIn(kPortKinds),
                         [](const ::testing::TestParamInfo<PortKind>& info) { return info.param.name; });
// Takes entries 0 to 2 of the table; TQVNET at index 3 opens no device and is left out.
INSTANTIATE_TEST_SUITE_P(DevicePorts, DevicePortContract,
                         ::testing::ValuesIn(kPortKinds, kPortKinds + kDevicePortKinds),
                         [](const ::testing::TestParamInfo<PortKind>& info) { return info.param.name; });

} // namespace
