// The USB port: descriptor decoding on raw buffers, and the component against
// a pseudo-terminal standing in for /dev/usb/lp0 with a fake sysfs tree.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fake_host.h"
#include "platform/temp_dir.h"
#include "ports/qvusb.h"
#include "ports/tests/pty_device.h"
#include "ports/usb_descriptors.h"

using namespace qv;
using qv::testing_support::PtyDevice;
namespace fs = std::filesystem;

namespace {

// Joins raw pieces in order, so a case can put a cut or odd descriptor between whole ones. The
// pieces keep their own length bytes, whether or not those tell the truth.
std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A descriptor starts with its length and the type 3. This one is four bytes long and names
// language 0x0409, low byte first. The parser has to step over it to reach the strings.
const std::vector<std::uint8_t> kLang{0x04, 0x03, 0x09, 0x04};

} // namespace

TEST(UsbDescriptors, StringsParserBoundedByBytesReturned)
{
    const auto full = Cat({kLang, StringDescriptor("ORVEX"), StringDescriptor("QV-P7200"), StringDescriptor("SN0042")});
    // Each case expects three results, so a string that did not arrive whole comes back empty and
    // keeps its place. Dropping 3 bytes from full leaves 11 of the 14 bytes for "SN0042", and that
    // slot is empty. {0x02, 0x03} is a whole descriptor without text, which must be stepped over
    // to reach "S".
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> expected;
    } cases[] = {
        {"three strings", full, {"ORVEX", "QV-P7200", "SN0042"}},
        {"language only", kLang, {"", "", ""}},
        {"third cut short", std::vector<std::uint8_t>(full.begin(), full.end() - 3), {"ORVEX", "QV-P7200", ""}},
        {"second cut in its head", Cat({kLang, StringDescriptor("ORVEX"), {0x20}}), {"ORVEX", "", ""}},
        {"language descriptor claims more than returned", {0x40, 0x03, 0x09, 0x04}, {"", "", ""}},
        {"empty middle string",
         Cat({kLang, StringDescriptor("A"), {0x02, 0x03}, StringDescriptor("S")}),
         {"A", "", "S"}},
        {"nothing returned", {}, {"", "", ""}},
    };
    for (const auto& c : cases) {
        std::string out[3];
        ParseUsbStrings(c.bytes.data(), static_cast<int>(c.bytes.size()), out);
        EXPECT_EQ(std::vector<std::string>(out, out + 3), c.expected) << c.name;
    }
    // The board string comes without a language descriptor. Unlike the three strings it keeps the
    // part that arrived: 8 of its 24 bytes are a two-byte head and three two-byte units, so "QV-"
    // remains.
    const auto board = StringDescriptor("QV-IF board");
    EXPECT_EQ(ParseUsbBoardString(board.data(), static_cast<int>(board.size())), "QV-IF board");
    EXPECT_EQ(ParseUsbBoardString(board.data(), 8), "QV-"); // length byte says more than came
    EXPECT_EQ(ParseUsbBoardString(board.data(), 0), "");
    // Units above 0xFF keep their low byte, as the reader takes them.
    const auto wide = StringDescriptor("\xC3\xA9t\xC3\xA9"); // "été"
    EXPECT_EQ(ParseUsbBoardString(wide.data(), static_cast<int>(wide.size())), "\xE9t\xE9");
}

TEST(UsbDescriptors, DeviceTypeDecode)
{
    // Codes 1, 2, 4 and 9 map to types 1 to 4; the other codes listed here fall to type 0.
    const struct {
        int bits5to2;
        int type;
    } cases[] = {{0x0, 0}, {0x1, 1}, {0x2, 2}, {0x3, 0}, {0x4, 3}, {0x5, 0}, {0x8, 0}, {0x9, 4}, {0xF, 0}};
    for (const auto& c : cases) {
        for (int other : {0x00, 0x02, 0xC3}) { // bits 7, 6, 1, 0 do not matter
            // The shift binds tighter than the or: code 9 with 0xC3 gives 0x24 | 0xC3 = 0xE7,
            // which must still decode to type 4.
            const auto status = static_cast<std::uint8_t>(c.bits5to2 << 2 | other);
            EXPECT_EQ(DecodeDeviceType(status), c.type) << std::hex << int(status);
        }
    }
}

TEST(UsbDescriptors, DeviceDescriptorFromRawBytes)
{
    // Two-byte fields come low byte first: 0x34, 0x12 at offsets 8 and 9 make vendor 0x1234, and
    // 0x10, 0x01 at 12 and 13 make 0x0110. The first byte is the length, the second the type, 1
    // for a device.
    const std::uint8_t raw[18] = {18, 1, 0x00, 0x02, 0, 0, 0, 64, 0x34, 0x12, 0x02, 0x02, 0x10, 0x01, 1, 2, 3, 1};
    USBDeviceDescriptor d;
    ASSERT_TRUE(ParseDeviceDescriptor(raw, 18, d));
    EXPECT_EQ(d.idVendor, 0x1234);
    EXPECT_EQ(d.idProduct, 0x0202);
    EXPECT_EQ(d.bcdDevice, 0x0110);
    EXPECT_EQ(d.iSerialNumber, 3);
    EXPECT_FALSE(ParseDeviceDescriptor(raw, 17, d));
    std::uint8_t config[18];
    std::copy(raw, raw + 18, config);
    // Type 2 marks a configuration descriptor, so the right length alone is not enough to pass.
    config[1] = 2;
    EXPECT_FALSE(ParseDeviceDescriptor(config, 18, d));
}

namespace {

// A fake sysfs tree for one printer: /sys/dev/char/M:m/device leads to the
// interface folder, whose parent is the USB device with its attributes.
struct FakeSysfs {
    explicit FakeSysfs(const std::string& devicePath)
    {
        device = fs::path(root) / "devices/usb1/1-1";
        iface = device / "1-1:1.0";
        fs::create_directories(iface);
        const std::uint8_t raw[18] = {18, 1, 0x00, 0x02, 0, 0, 0, 64, 0x34, 0x12, 0x02, 0x02, 0x10, 0x01, 1, 2, 3, 1};
        // Each temporary stream closes at the end of its statement, so the file is complete on
        // disk before the port looks at it.
        std::ofstream(device / "descriptors", std::ios::binary).write(reinterpret_cast<const char*>(raw), 18);
        std::ofstream(device / "manufacturer") << "ORVEX\n";
        std::ofstream(device / "product") << "QV-P7200\n";
        std::ofstream(device / "serial") << "SN0042\n";
        std::ofstream(device / "idVendor") << "1234\n";
        std::ofstream(iface / "interface") << "QV-IF board\n";
        struct stat st {};
        stat(devicePath.c_str(), &st);
        // The folder is named after the terminal's device number, such as 136:3, and not after its
        // path.
        const fs::path node =
            fs::path(root) / "dev/char" / (std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)));
        fs::create_directories(node);
        // Both links lead to the same interface folder, one by device number and one by the name
        // lp0. Removing that folder leaves them dangling, which is how the tests below pull the
        // device.
        fs::create_directory_symlink(iface, node / "device");
        fs::create_directories(fs::path(root) / "class/usbmisc/lp0");
        fs::create_directory_symlink(iface, fs::path(root) / "class/usbmisc/lp0/device");
    }
    // Members are initialised in this order, so folder has to stay ahead of root, which takes its
    // path.
    qv::testing_support::TempDir folder;
    std::string root = folder.Path();
    fs::path device, iface;
};

// Members are built from top to bottom and destroyed in reverse. The terminal must come before
// sysfs, which needs its path, and usb goes first at the end, while the terminal and the map still
// exist.
struct UsbRig : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        map.Link("QVUSB000", pty.SlavePath());
        usb.SysfsRoot = sysfs.root;
        usb.SetRWMode(true);
    }
    qv::testing_support::ScopedPortMap map;
    PtyDevice pty;
    FakeSysfs sysfs{pty.SlavePath()};
    TQVUSB usb;
};

} // namespace

TEST_F(UsbRig, DataDescriptorsAndStringsFromSysfs)
{
    ASSERT_EQ(usb.Open(), 0);
    int count = -1;
    // The data ends in a NUL byte, so the length is passed explicitly here and in the comparison;
    // a plain C string would stop at three bytes.
    EXPECT_EQ(usb.Write("\x1bQV\x00", 4, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(pty.Take(4), std::string("\x1bQV\x00", 4));
    pty.Send("ID");
    char buf[16];
    // The 2 is a result code for a read that got less than it asked for, not the number of bytes.
    // That number comes back through count.
    EXPECT_EQ(usb.Read(buf, 16, &count), 2);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(count)), "ID");

    USBDeviceDescriptor d;
    ASSERT_TRUE(usb.GetDeviceDescriptor(&d));
    EXPECT_EQ(d.bcdDevice, 0x0110);
    std::string first, product, serial, board;
    // The attribute files end in a newline, which must not reach the strings. The board text comes
    // from the interface folder, the other three from its parent.
    ASSERT_TRUE(usb.GetStrings(first, product, serial, board));
    EXPECT_EQ(first, "ORVEX");
    EXPECT_EQ(product, "QV-P7200");
    EXPECT_EQ(serial, "SN0042");
    EXPECT_EQ(board, "QV-IF board");
    EXPECT_TRUE(usb.GetIsOnLine());

    // The maker's private controls do not exist here.
    EXPECT_EQ(usb.GetQVUSBVersion(), 0xFFFFFFFFu);
    EXPECT_EQ(usb.GetDeviceStatus(), 0u);
    EXPECT_EQ(usb.GetDeviceType(), 0);
    EXPECT_FALSE(usb.Reset());
    EXPECT_FALSE(usb.SetFROMSegment(1));
    EXPECT_FALSE(usb.EraseFROMSegment());
    EXPECT_EQ(usb.GetFROMData(), 0xFFFFFFFFu);

    EXPECT_EQ(usb.Close(), 0);
    EXPECT_FALSE(usb.GetDeviceDescriptor(&d));
    // A failed call must leave the caller's strings alone, so a marker is put in first to show an
    // overwrite.
    serial = "kept";
    EXPECT_FALSE(usb.GetStrings(first, product, serial, board));
    EXPECT_EQ(serial, "kept");
}

TEST_F(UsbRig, FailedOpenLeavesNothingOpen)
{
    // Taken after the fixture has opened its terminal, so a difference later can only come from
    // descriptors the port left open.
    const int before = qv::testing_support::OpenDescriptorCount();
    usb.Device = YD; // the display interface has no device here
    usb.OpenType = 0;
    EXPECT_EQ(usb.Open(), 1);
    EXPECT_EQ(qv::testing_support::OpenDescriptorCount(), before);
    usb.Device = QV;
    usb.OpenType = 2;
    EXPECT_EQ(usb.Open(), 1);
    EXPECT_EQ(qv::testing_support::OpenDescriptorCount(), before);
    EXPECT_FALSE(usb.GetIsOpen());

    usb.OpenType = 0;
    ASSERT_EQ(usb.Open(), 0);
    usb.SetDevice(YD); // no display interface: the printer stays current
    EXPECT_EQ(usb.Device, QV);
    // The write shows that the refused switch did not close the printer. The count pointer may be
    // null.
    EXPECT_EQ(usb.Write("x", 1, nullptr), 0);
    usb.Close();
    EXPECT_EQ(qv::testing_support::OpenDescriptorCount(), before);
}

TEST_F(UsbRig, NotReadyLongerThanTheBudget)
{
    FakeHost host;
    qv::ScopedHost scoped(host);
    // Only the last value, 300, shows in the elapsed time checked below.
    usb.TIMEOUTS = {5, 50, 0, 300};
    ASSERT_EQ(usb.Open(), 0);
    std::vector<char> big(4 << 20, 'q'); // the master never reads: the device fills and stays busy
    int count = -1;
    // Time is read from the fake host, which allows an exact comparison: 300 / 10 is 30 retries of
    // 10 ms, 300 ms in all.
    const auto start = host.NowMs();
    EXPECT_EQ(usb.Write(big.data(), static_cast<int>(big.size()), &count), 2);
    EXPECT_EQ(host.NowMs() - start, 300); // about budget / 10 retries of 10 ms
    EXPECT_GE(count, 0);
    EXPECT_LT(count, static_cast<int>(big.size()));
}

TEST_F(UsbRig, RemovedDeviceClosesThePort)
{
    ASSERT_EQ(usb.Open(), 0);
    usb.WMDeviceChange(0x8004); // still there: nothing happens
    EXPECT_TRUE(usb.GetIsOpen());
    fs::remove_all(sysfs.iface);
    // The folder is gone by now, but event 0x0007 does not make the port look. Only the 0x8004
    // that follows closes it.
    usb.WMDeviceChange(0x0007);
    EXPECT_TRUE(usb.GetIsOpen());
    usb.WMDeviceChange(0x8004);
    EXPECT_FALSE(usb.GetIsOpen());
    int count = -1;
    EXPECT_EQ(usb.Write("x", 1, &count), 1);
    // Even on a closed port the count is set, to 0, so a caller does not read a stale value.
    EXPECT_EQ(count, 0);
}

TEST_F(UsbRig, HungUpDeviceIsNoticedAsRemoved)
{
    ASSERT_EQ(usb.Open(), 0);
    // The sysfs folder stays in place here, so the hang-up is the only sign that the device is
    // gone.
    pty.CloseMaster();
    EXPECT_FALSE(usb.GetIsOnLine());
    usb.WMDeviceChange(0x8004);
    EXPECT_FALSE(usb.GetIsOpen());
}

TEST_F(UsbRig, DevicePulledDuringAReadClosesThePort)
{
    usb.TIMEOUTS = {0, 31000, 0, 2000}; // a read that would wait as long as a status wait
    ASSERT_EQ(usb.Open(), 0);
    std::thread pull([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The folder goes before the hang-up, so both signs of removal are there when the hang-up
        // wakes the read.
        fs::remove_all(sysfs.iface);
        pty.CloseMaster();
    });
    char buf[3];
    int count = -1;
    const auto start = std::chrono::steady_clock::now();
    const int rc = usb.Read(buf, 3, &count);
    // Measured before the join, so it covers the read alone. The device goes after 200 ms, and a
    // read that missed it could wait far beyond the one second allowed.
    const auto took = std::chrono::steady_clock::now() - start;
    // Nothing between starting the thread and this join may leave the function, since destroying a
    // thread that was not joined ends the program.
    pull.join();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(count, 0);
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_FALSE(usb.GetIsOpen());
}

TEST_F(UsbRig, WriteToAPulledDeviceClosesThePort)
{
    ASSERT_EQ(usb.Open(), 0);
    fs::remove_all(sysfs.iface);
    pty.CloseMaster();
    int count = -1;
    // No event and no read comes first, so the write itself has to notice the removal and close
    // the port.
    EXPECT_EQ(usb.Write("data", 4, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(usb.GetIsOpen());
}

TEST_F(UsbRig, ThreadedReadAndFind)
{
    FakeHost host;
    qv::ScopedHost scoped(host);
    usb.SetRWMode(false);
    ASSERT_EQ(usb.Open(), 0);
    pty.Send("status");
    char buf[32];
    int count = -1;
    // The reader is a real thread, so this wait uses the real clock even with the fake host in
    // place. Five seconds only limit a failing run.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (usb.GetReceiveDataSize() < 6 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(usb.Read(buf, 32, &count), 2);
    EXPECT_EQ(std::string(buf, 6), "status");

    PtyDevice second, fourth;
    map.Link("QVUSB001", second.SlavePath());
    map.Link("QVUSB002", map.Path() + "/missing");
    map.Link("QVUSB003", fourth.SlavePath());
    int list[128];
    // The port is still open on QVUSB000 at this point, and Find must report number 0 all the
    // same. QVUSB003 has a working terminal but lies behind the gap at 2, so it is not listed.
    usb.Find(list);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 1);
    EXPECT_EQ(list[2], -1); // the probe stops at the first gap
    EXPECT_EQ(list[3], -1);
    // Find moves Port along as it probes and leaves it at the number that failed.
    EXPECT_EQ(usb.Port, 2);
    EXPECT_FALSE(usb.GetIsOpen());
}

TEST_F(UsbRig, EnumerationFallbackByVendor)
{
    // Relinking the name to a path that does not exist makes the direct open fail, so the port has
    // to search under DevRoot.
    map.Link("QVUSB000", map.Path() + "/missing");
    const qv::testing_support::TempDir devFolder;
    const std::string dev = devFolder.Path();
    fs::create_directories(dev + "/usb");
    fs::create_symlink(pty.SlavePath(), dev + "/usb/lp0");
    usb.DevRoot = dev;
    // The vendor is matched against the idVendor file of lp0, whose text "1234" is hexadecimal. A
    // mismatch fails the open, and the same object can then try again.
    usb.VendorId = 0x4321;
    EXPECT_EQ(usb.Open(), 1); // another maker's printer
    usb.VendorId = 0x1234;
    EXPECT_EQ(usb.Open(), 0);
    EXPECT_EQ(usb.Write("e", 1, nullptr), 0);
    EXPECT_EQ(pty.Take(1), "e");
    usb.Close();
}
