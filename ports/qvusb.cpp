/*
 * Opens USB printer nodes, transfers data through them and reads device facts from sysfs. Open
 * tries the port map, then the sysfs enumeration, and makes current_ the descriptor that transfers
 * use; it also keeps the sysfs interface directory, from which presence checks, descriptor and
 * strings are answered. Failed transfers and removal notices check whether the device is still
 * there and end in Close if it isn't. As handlers can run during waits, generation_ tells a
 * waiting call that its port was closed or reopened.
 */
#include "ports/qvusb.h"

#include <cstdlib>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/host.h"
#include "platform/port_map.h"
#include "ports/device_file.h"
#include "ports/open_failure.h"

namespace fs = std::filesystem;

namespace qv {

namespace {
constexpr int kUsbReadIntervalMs = 10;
constexpr int kUsbThreadChunk = 255;
constexpr int kUsbControlBuffer = 512;
constexpr std::uint32_t kDeviceRemoveComplete = 0x8004;

// A missing or unreadable file gives an empty string. Line ends are stripped because sysfs text
// ends with one.
std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& p, std::size_t max)
{
    std::ifstream in(p, std::ios::binary);
    std::vector<std::uint8_t> b(max);
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(max));
    // Cut to what was really read, so a short file gives a short vector and a missing one an empty
    // vector.
    b.resize(static_cast<std::size_t>(in.gcount()));
    return b;
}
} // namespace

TQVUSB::TQVUSB()
{
    ReceiveBufferSize = 1024;
    TIMEOUTS = {5, 50, 5, 2000};
}

TQVUSB::~TQVUSB()
{
    Close();
}

// The Port-th printer-class device of our vendor, as the driver's interface
// enumeration would list it.
std::string TQVUSB::EnumeratedPath() const
{
    // Port counts positions, not device numbers: with lp0, lp2 and lp10 present, Port 1 gives lp2.
    // Sorting as numbers matters, since directory order is arbitrary and text order would put lp10
    // before lp2.
    std::vector<int> numbers;
    std::error_code ec;
    // With the error code a missing class directory gives an empty loop instead of an exception.
    for (const auto& e : fs::directory_iterator(fs::path(SysfsRoot) / "class/usbmisc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("lp", 0) != 0 || name.size() < 3
            || !std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // A VendorId of 0 turns the filter off. The device link leads to the USB interface, and
        // the step up from there reaches the device directory that holds idVendor, written in hex.
        if (VendorId != 0) {
            const std::string vid = ReadText(e.path() / "device/../idVendor");
            // strtoul, not stoul: odd sysfs text must skip the device, not throw.
            if (vid.empty() || std::strtoul(vid.c_str(), nullptr, 16) != VendorId)
                continue;
        }
        if (name.size() > 6)
            continue; // no such minor number; keeps the conversion in range
        numbers.push_back(std::atoi(name.c_str() + 2));
    }
    std::sort(numbers.begin(), numbers.end());
    if (Port < 0 || Port >= static_cast<int>(numbers.size()))
        return {};
    return DevRoot + "/usb/lp" + std::to_string(numbers[static_cast<std::size_t>(Port)]);
}

// Goes from the open node's major and minor numbers to its sysfs entry, so it works however the
// path was found. The result is empty if the node is no character device or sysfs has no such
// entry. canonical resolves the link, so that parent_path later gives the USB device directory.
std::string TQVUSB::SysfsInterfaceDir() const
{
    struct stat st {};
    if (printer_ < 0 || fstat(printer_, &st) != 0 || !S_ISCHR(st.st_mode))
        return {};
    const fs::path node = fs::path(SysfsRoot) / "dev/char"
        / (std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev))) / "device";
    std::error_code ec;
    const fs::path dir = fs::canonical(node, ec);
    return ec ? std::string() : dir.string();
}

int TQVUSB::Open()
{
    if (current_ >= 0)
        return 0;
    const bool wantPrinter = OpenType == 0 || OpenType == 1;
    OpenFailure.clear();
    // The customer-display interface has no device node of its own here.
    if (wantPrinter) {
        if (const auto path = ResolveQvUsb(Port)) {
            printer_ = OpenDevice(*path, false);
            if (printer_ < 0)
                OpenFailure = OpenFailureText(*path, errno);
        }
    }
    // Reached when the port map has no entry or its device didn't open. OpenFailure keeps the
    // mapped path's error, if there was one, over that of the enumerated path.
    if (printer_ < 0) {
        const std::string path = EnumeratedPath();
        if (wantPrinter && !path.empty()) {
            printer_ = OpenDevice(path, false);
            if (printer_ < 0 && OpenFailure.empty())
                OpenFailure = OpenFailureText(path, errno);
        }
    }
    // Nothing in this method opens display_, so selecting YD before Open normally ends in the
    // failure branch, which also closes the printer just opened.
    current_ = Device == YD ? display_ : printer_;
    if (current_ < 0) {
        // Nothing stays open behind a failed Open.
        CloseDevice(printer_);
        CloseDevice(display_);
        current_ = -1;
        return 1;
    }
    OpenFailure.clear();
    SetupTimeout();
    // Taken while the device is surely attached; StillPresent later tests whether this directory
    // has vanished.
    sysfsInterface_ = SysfsInterfaceDir();
    ++generation_;
    threaded_ = !synchronous_;
    if (threaded_)
        receiver_.Start(current_, ReceiveBufferSize, kUsbThreadChunk, [this](int n) {
            if (OnReceived)
                OnReceived(this, n);
        });
    if (OnConnect)
        OnConnect(this);
    return 0;
}

int TQVUSB::Close()
{
    if (current_ < 0 && printer_ < 0 && display_ < 0)
        return 0;
    // The receiver stops first, as it works on the descriptor closed below.
    if (threaded_) {
        receiver_.Stop();
        receiver_.FreeRing();
    }
    CloseDevice(printer_);
    CloseDevice(display_);
    current_ = -1;
    sysfsInterface_.clear();
    ++generation_;
    if (OnDisconnect)
        OnDisconnect(this);
    return 0;
}

int TQVUSB::Write(const char* data, int length, int* written)
{
    if (const int early = CheckTransfer(current_ >= 0, data, length, written); early >= 0)
        return early;
    // Spent only in the 10 ms sleeps below, so time in handlers doesn't count. A budget of 2000 ms
    // allows 200 sleeps and 201 attempts on a device that takes nothing.
    const std::int64_t budget = TIMEOUTS.WriteTotal(length);
    const unsigned generation = generation_;
    std::int64_t waited = 0;
    int sent = 0;
    for (;;) {
        int error = 0;
        // One attempt; the device's own flow decides how much goes now.
        sent += DeviceWrite(current_, data + sent, length - sent, 0, nullptr, error);
        if (sent == length)
            break;
        // DeviceGone may close the port, so nothing after it may use current_. Bytes sent before
        // the loss are still reported.
        if (error != 0 && DeviceGone(error)) {
            SetCount(written, sent);
            return kPortNotOpen;
        }
        if (error == ETIMEDOUT || error == EBUSY) {
            SetCount(written, sent);
            return 2;
        }
        if (error != 0 && error != EAGAIN) {
            SetCount(written, sent);
            return 4;
        }
        // Not ready: retry until the budget is spent.
        if (waited >= budget) {
            SetCount(written, sent);
            return 2;
        }
        CurrentHost().Pump();
        // Either a handler closed the port, or closed and reopened it; the rest of the data must
        // not go to the new connection.
        if (current_ < 0 || generation_ != generation) {
            SetCount(written, sent);
            return 2;
        }
        CurrentHost().Sleep(10);
        waited += 10;
    }
    RaiseDebugPrint(data, sent, 0);
    SetCount(written, sent);
    return 0;
}

int TQVUSB::Read(char* buffer, int length, int* read)
{
    if (const int early = CheckTransfer(current_ >= 0, buffer, length, read); early >= 0)
        return early;
    int got = 0;
    if (!threaded_) {
        int error = 0;
        got = DeviceRead(current_, buffer, length, static_cast<int>(TIMEOUTS.ReadTotal(length)), kUsbReadIntervalMs,
                         error);
        // A vanished device reads like silence: tell them apart before the caller waits on.
        if (got < length && DeviceGone(error)) {
            SetCount(read, 0);
            return kPortNotOpen;
        }
    } else {
        const unsigned generation = generation_;
        got = receiver_.TakeWaiting(buffer, length, TIMEOUTS.ReadTotal(length),
                                    [&] { return current_ >= 0 && generation_ == generation; });
        if (got < 0) {
            SetCount(read, 0);
            return 1;
        }
    }
    RaiseDebugPrint(buffer, got, 1);
    SetCount(read, got);
    return got == length ? 0 : 2;
}

// The node check alone decides when Open found no sysfs directory; otherwise that directory must
// exist too.
bool TQVUSB::StillPresent() const
{
    if (!DevicePresent(printer_))
        return false;
    std::error_code ec;
    return sysfsInterface_.empty() || fs::exists(sysfsInterface_, ec);
}

bool TQVUSB::DeviceGone(int error)
{
    // These two errors prove the loss by themselves; with others, or with 0, the device is looked
    // for. A true answer has the side effect that the port is closed and OnDisconnect raised.
    if (error != ENODEV && error != ENXIO && StillPresent())
        return false;
    // As the device-removal notice does: the port closes, and says so from now on.
    Close();
    return true;
}

bool TQVUSB::GetIsOnLine()
{
    return current_ >= 0 && StillPresent();
}

int TQVUSB::GetDeviceType()
{
    // The status control does not exist here; GetDeviceStatus answers 0.
    return DecodeDeviceType(static_cast<std::uint8_t>(GetDeviceStatus() & 0xFF));
}

bool TQVUSB::GetDeviceDescriptor(USBDeviceDescriptor* descriptor)
{
    if (current_ < 0 || sysfsInterface_.empty() || !descriptor)
        return false;
    // The sysfs file holds the configurations after the device descriptor, which takes up the
    // first 18 bytes. The real size is passed on, so a short read shows.
    const auto raw = ReadBytes(fs::path(sysfsInterface_).parent_path() / "descriptors", 18);
    return ParseDeviceDescriptor(raw.data(), static_cast<int>(raw.size()), *descriptor);
}

bool TQVUSB::GetStrings(std::string& first, std::string& product, std::string& serial, std::string& board)
{
    if (current_ < 0 || sysfsInterface_.empty())
        return false;
    const fs::path iface(sysfsInterface_);
    const fs::path device = iface.parent_path();
    std::error_code ec;
    if (!fs::is_directory(device, ec))
        return false;
    // The answer the maker's driver gives: language IDs, then the three strings.
    std::vector<std::uint8_t> answer{0x04, 0x03, 0x09, 0x04};
    for (const char* name : {"manufacturer", "product", "serial"}) {
        const auto d = StringDescriptor(ReadText(device / name));
        answer.insert(answer.end(), d.begin(), d.end());
    }
    // The joined answer is held to the control buffer's 512 bytes, so with very long texts the
    // serial, which comes last, is cut first.
    answer.resize(std::min<std::size_t>(answer.size(), kUsbControlBuffer));
    std::string strings[3];
    ParseUsbStrings(answer.data(), static_cast<int>(answer.size()), strings);
    const auto boardAnswer = StringDescriptor(ReadText(iface / "interface"));
    first = strings[0];
    product = strings[1];
    serial = strings[2];
    board = ParseUsbBoardString(boardAnswer.data(), static_cast<int>(boardAnswer.size()));
    return true;
}

void TQVUSB::SetDevice(eUSBDev device)
{
    // While closed, the choice is only stored, and Open acts on it.
    if (printer_ < 0) {
        Device = device;
        return;
    }
    if (device == YD && display_ >= 0) {
        Device = YD;
        current_ = display_;
    } else {
        // Asking for YD without an open display falls back to the printer, so Device and current_
        // stay in step.
        Device = QV;
        current_ = printer_;
    }
    // A running receiver would otherwise go on reading from the previous descriptor.
    receiver_.SetFd(current_);
}

// Probes by really opening each port, so the current connection is closed first and OnConnect and
// OnDisconnect run for each device found. Synchronous mode stays on.
void TQVUSB::Find(int list[128])
{
    Close();
    Port = 0;
    SetRWMode(true);
    std::fill_n(list, 128, -1);
    if (Open() == 0) {
        list[0] = 0;
        Close();
        int next = 1;
        // Devices are numbered without gaps, so the first failure ends the search. With three
        // devices the list starts 0, 1, 2 and the rest stays -1, while the loop leaves Port at 3,
        // the last number tried.
        for (int i = 1; i <= 126; ++i) {
            Port = i;
            if (Open() != 0)
                break;
            list[next++] = i;
            Close();
        }
    }
    FindY505(list);
}

void TQVUSB::WMDeviceChange(std::uint32_t event)
{
    // The notice doesn't say which device went, so the port closes only if its own is missing.
    if (event == kDeviceRemoveComplete && current_ >= 0 && !StillPresent())
        Close();
}

} // namespace qv
