/*
 * Turns what a USB driver or a network board reports about itself into version texts, names and
 * codes, then hands them to the set-up page and the records. The work goes in two steps: a Get
 * function fills a plain info structure from the device, and the matching Show function spreads it
 * over the display, the ID record and the port record. USB queries pass through UsbInfoSource, so
 * the gathering code does not depend on the driver class. Both Show functions set the same
 * InterfaceCode, so the later call decides it.
 */
#include "flashtool/core/interface_info.h"

#include <cstdio>

#include "engine/writer/comm_test.h"
#include "platform/letter_case.h"
#include "ports/qvnet.h"
#include "ports/qvusb.h"

namespace qv {

bool QVUSBInfoSource::GetIsOpen()
{
    return usb_.GetIsOpen();
}
bool QVUSBInfoSource::GetDeviceDescriptor(USBDeviceDescriptor* descriptor)
{
    return usb_.GetDeviceDescriptor(descriptor);
}
std::uint32_t QVUSBInfoSource::GetQVUSBVersion()
{
    return usb_.GetQVUSBVersion();
}
bool QVUSBInfoSource::GetStrings(std::string& first, std::string& product, std::string& serial, std::string& board)
{
    return usb_.GetStrings(first, product, serial, board);
}
std::uint32_t QVUSBInfoSource::GetDeviceStatus()
{
    return usb_.GetDeviceStatus();
}
int QVUSBInfoSource::GetDeviceType()
{
    return usb_.GetDeviceType();
}

// Prints hex digits, which suits BCD versions: 0x0110 gives "1.10" and 0x1205 gives "12.05". The
// upper part is not masked, so 0x12345 gives "123.45".
std::string VersionText16(std::uint32_t value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%X.%02X", value >> 8, value & 0xFFu);
    return buf;
}

std::string OnBoardTypeName(std::uint32_t type)
{
    static const char* const names[] = {"GQU", "K4500I", "MX", "P7200", "TALO"};
    // Since the type is unsigned, a negative device type cast to it is a huge number and also
    // falls back to the first name.
    return type < 5 ? names[type] : names[0];
}

std::string BoardCodeText(std::uint32_t typeCode)
{
    static const struct {
        std::uint32_t code;
        const char* text;
    } table[] = {
        {0, "LXX"},
        {0x10000, "L40"},
        {0x10111, "L40v111"},
        {0x10120, "L40v120"},
        {0x20000, "L42"},
        {0x10000000, "WXX"},
        {0x10010000, "W51"},
        {0x10020000, "W52"},
        {0x10030000, "W53"},
        {0x11000000, "PAXM-00"},
        {0x11010000, "PAXM-01"},
        {0x11020000, "PAXM-02"},
        {0x11030000, "PAXM-03"},
    };
    // Only an exact code matches: 0x10111 gives "L40v111", but 0x10112 gives an empty text, not
    // the family name.
    for (const auto& e : table)
        if (e.code == typeCode)
            return e.text;
    return {};
}

std::string RevisionLabelText(std::uint8_t flag2)
{
    return flag2 != 0 ? "RevD" : "RevI";
}

std::string NetProductTextOf(const TNETInfo& info)
{
    // A version of "0.0" counts as none, and a name without a version gives no text at all.
    if (info.Name.empty() || info.Version2.empty() || EqualsNoCase(info.Version2, "0.0"))
        return {};
    return info.Name + " Ver" + info.Version2;
}

void GetUSBInterfaceInfo(UsbInfoSource& usb, TUSBInfo& info)
{
    // Start from defaults: each query below fills its own fields only on success, so nothing from
    // an earlier device survives a failed one.
    info = TUSBInfo{};
    USBDeviceDescriptor descriptor;
    if (usb.GetIsOpen() && usb.GetDeviceDescriptor(&descriptor))
        info.ProductVerText = VersionText16(descriptor.bcdDevice);

    const std::uint32_t version = usb.GetQVUSBVersion();
    // All bits set means no version was obtained; the text then stays empty, which later leaves
    // USBDriverText empty too.
    if (version != 0xFFFFFFFFu) {
        info.DriverVerText = VersionText16(version);
        info.DriverVerCode = version;
    }

    std::string first, product, serial, board;
    if (usb.GetStrings(first, product, serial, board)) {
        info.ProductNameText = product;
        info.SerialText = serial;
        info.BoardText = board;
    }

    // A status of 0 is what a failed status control answers: nothing to decode.
    const std::uint32_t status = usb.GetDeviceStatus();
    if (status != 0) {
        // Only bit 1 counts: status 0x03 gives 1, status 0x01 gives 0.
        info.ExFlowFlag = (status & 0x02u) ? 1 : 0;
        info.OnBoardType = static_cast<std::uint32_t>(usb.GetDeviceType());
    }
}

// The two types differ only in letter case; a field added to both must be copied here as well, or
// it is lost.
TNETInfo CopyNetInfo(const TNetInfo& from)
{
    TNETInfo to;
    to.Name = from.Name;
    to.MacAddress = from.MacAddress;
    to.Version1 = from.Version1;
    to.Version2 = from.Version2;
    to.VersionNumber = from.VersionNumber;
    to.Flag1 = from.Flag1;
    to.Flag2 = from.Flag2;
    to.TypeCode = from.TypeCode;
    return to;
}

void GetNetInterfaceInfo(TQVNET& net, TNETInfo& info)
{
    TNetInfo answer;
    net.GetIFInfo(&answer);
    info = CopyNetInfo(answer);
}

void ShowUsbInterfaceInfo(const TUSBInfo& info, UsbInfoDisplay& display, TQVIDFile& id, TCommFile& comm)
{
    display.SDriverVersion = info.DriverVerText;
    display.SProductName = info.ProductNameText;
    display.SProductVersion = info.ProductVerText;
    display.SSerialNumber = info.SerialText;
    display.SGQString = info.BoardText;
    display.ExFlowVisible = info.ExFlowFlag == 1;
    display.OnBordLabel = OnBoardTypeName(info.OnBoardType);

    // The code takes just the low byte of the board type, while the label above uses all 32 bits:
    // a type of -1 shows the first name but enters the code as 0xFF.
    id.InterfaceCode =
        UsbInterfaceCode(info.ExFlowFlag, info.DriverVerCode, static_cast<std::uint8_t>(info.OnBoardType));

    comm.USBProductText = (!info.ProductNameText.empty() && !info.ProductVerText.empty())
        ? info.ProductNameText + " Ver" + info.ProductVerText
        : std::string();
    comm.USBDriverText = info.DriverVerText.empty() ? std::string() : "QVUSB Driver Ver" + info.DriverVerText;
    comm.USBSerialText = info.SerialText;
    comm.USBBoardText = info.BoardText;
}

void ShowNetInterfaceInfo(const TNETInfo& info, NetInfoDisplay& display, TQVIDFile& id, TCommFile& comm)
{
    display.SProductNameE = info.Name;
    display.SMACAddress = info.MacAddress;
    display.SHardVersion = info.Version1;
    display.SSoftVersion = info.Version2;
    // Exactly 1 is needed here, whereas RevisionLabelText takes any non-zero Flag2.
    display.ExFlowEVisible = info.Flag1 == 1;

    id.InterfaceCode = NetInterfaceCode(info.Flag1, info.VersionNumber);
    comm.NetProductText = NetProductTextOf(info);

    // 119 shows red with the version error, 120 shows grey without it.
    const bool old = info.VersionNumber < 120;
    display.SoftVersionColour = old ? kLabelRed : kLabelGrey;
    display.VerErrorVisible = old;

    display.ZelpRevLabel = RevisionLabelText(info.Flag2);
    comm.NetProductCode = static_cast<std::int32_t>(info.TypeCode);
    display.ProLabel = BoardCodeText(info.TypeCode);
}

} // namespace qv
