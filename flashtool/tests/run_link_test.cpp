// The link a write run holds: the device every name of a port leads to, or
// the network board by its address and data port. Two engines here stand for
// the runs of two instances.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "flashtool/core/firm_writer_engine.h"
#include "platform/fake_host.h"
#include "platform/link_lock.h"
#include "platform/scoped_port_map.h"
#include "ports/qvnet.h"

namespace qv {
namespace {

using testing_support::ScopedPortMap;
using testing_support::TempDir;
namespace fs = std::filesystem;

TCommFile Record(int interface, int number = 0, std::array<std::uint8_t, 4> ip = {127, 0, 0, 2})
{
    TCommFile c;
    c.IF = interface;
    c.COMPort = number;
    c.LPTPort = number;
    c.USBPort = number;
    c.IP = ip;
    return c;
}

void UseDataPort(FirmWriterEngine& engine, int port)
{
    auto* net = dynamic_cast<TQVNET*>(engine.Writer().Component(Link::Network));
    ASSERT_NE(net, nullptr);
    net->Settings.TcpPort = port;
}

TEST(RunLink, ASecondRunOnTheSameDeviceOrBoardIsRefused)
{
    FakeHost host;
    ScopedHost scope(host);
    ScopedPortMap map;
    TempDir dev;
    dev.Write("tty0", "");
    dev.Write("tty1", "");
    dev.Write("lp0", "");
    map.Link("COM1", dev / "tty0");
    map.Link("COM2", dev / "tty0");
    map.Link("COM3", dev / "tty1");
    map.Link("LPT1", dev / "lp0");
    map.Link("QVUSB000", dev / "usb-lp0"); // a USB printer away for its restart
    const std::string inUse = "another run (process " + std::to_string(::getpid()) + ") is using it";
    const struct {
        const char* name;
        TCommFile first, second;
        int secondDataPort;
        std::string said; // the second run's: empty when it holds its link
    } rows[] = {
        {"the same port", Record(0, 0), Record(0, 0), 9100, inUse},
        {"another name of the device", Record(0, 0), Record(0, 1), 9100, inUse},
        {"another device", Record(0, 0), Record(0, 2), 9100, ""},
        {"the same parallel port", Record(1, 0), Record(1, 0), 9100, inUse},
        {"a USB port whose device is away", Record(2, 0), Record(2, 0), 9100, inUse},
        {"a serial and a USB port", Record(0, 0), Record(2, 0), 9100, ""},
        {"the same board", Record(3), Record(3), 9100, inUse},
        {"another board at the same address", Record(3), Record(3), 9101, ""},
        {"another address", Record(3), Record(3, 0, {127, 0, 0, 3}), 9100, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        MainState stateA, stateB;
        FirmWriterEngine a(stateA), b(stateB);
        UseDataPort(b, r.secondDataPort);
        ASSERT_EQ(a.HoldLink(r.first), "");
        EXPECT_EQ(b.HoldLink(r.second), r.said);
        b.ReleaseLink();
        a.ReleaseLink();
        EXPECT_EQ(b.HoldLink(r.second), "") << "free once the first run ended";
        b.ReleaseLink();
    }

    // A lock file that names a process not holding the link (a killed run's
    // id, in a file its next holder could not write to): no process is named.
    const std::string locks = std::getenv("QV_LOCK_DIR");
    {
        MainState stateA, stateB;
        FirmWriterEngine a(stateA), b(stateB);
        ASSERT_EQ(a.HoldLink(Record(0, 0)), "");
        std::ofstream(locks + "/" + LinkLockFileName(DeviceLink(dev / "tty0"))) << "     99999\n";
        EXPECT_EQ(b.HoldLink(Record(0, 0)), "another run is using it");
    }

    // A lock that cannot be made: the run is not let go on without it.
    ::setenv("QV_LOCK_DIR", (dev / "missing").c_str(), 1);
    MainState state;
    FirmWriterEngine engine(state);
    EXPECT_EQ(engine.HoldLink(Record(0, 0)),
              "it cannot be held for the run (" + dev / "missing/" + LinkLockFileName(DeviceLink(dev / "tty0"))
                  + ": No such file or directory)");
    ::setenv("QV_LOCK_DIR", locks.c_str(), 1);
}

} // namespace
} // namespace qv
