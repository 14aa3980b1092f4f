// The USB and network interface information: what the displays show, the
// interface code of the identification and the interface texts of the port
// record, from board answers and a fake USB component.
#include <gtest/gtest.h>

#include "engine/writer/firm_writer.h"
#include "flashtool/core/comm_setup_page.h"
#include "flashtool/core/interface_info.h"

namespace qv {
namespace {

// One board answer together with what the display, the identification and the port record must
// hold for it. The table fills the struct by position, so a new field has to take the same place
// in the rows below.
struct NetCase {
    const char* name;
    TNETInfo info;
    // Expected:
    std::string proLabel;
    std::string revLabel;
    std::string productText;
    // Flag1 sits in the low bit and the version number starts at bit 16. Flag1 = 1 with version
    // 111 gives 1 + (111 << 16) = 0x006F0001.
    std::uint32_t interfaceCode;
    // Red goes with version numbers 0 and 111 in the table, grey with 120 and above. The same
    // colour also decides whether the version error is expected.
    std::uint32_t colour;
    bool extendedFlow;
};

// The MAC address and Version1 are fixed, because no expected label depends on them. In the rows
// below flag1 drives the extended flow mark and the low bit of the code, while flag2 = 1 gives
// "RevD" and 0 gives "RevI".
TNETInfo Board(std::string name, std::string version2, std::int32_t number, std::uint8_t flag1, std::uint8_t flag2,
               std::uint32_t typeCode)
{
    TNETInfo i;
    i.Name = std::move(name);
    i.MacAddress = "00:1B:A2:10:20:30";
    i.Version1 = "1.05";
    i.Version2 = std::move(version2);
    i.VersionNumber = number;
    i.Flag1 = flag1;
    i.Flag2 = flag2;
    i.TypeCode = typeCode;
    return i;
}

TEST(NetInterfaceDisplay, LabelsCodeAndTextsFollowTheBoard)
{
    // Version2 and VersionNumber are set separately since they feed different results: the text
    // goes into the product text and the number into the interface code. The row without a name
    // shows this, with an empty product text but a code of 120 << 16.
    const NetCase cases[] = {
        {"old wired software in red", Board("Orvex GQ-L40", "1.11", 111, 1, 1, 0x10111), "L40v111", "RevD",
         "Orvex GQ-L40 Ver1.11", 1u + (111u << 16), kLabelRed, true},
        {"1.20 is grey", Board("Orvex GQ-L40", "1.20", 120, 0, 1, 0x10120), "L40v120", "RevD", "Orvex GQ-L40 Ver1.20",
         120u << 16, kLabelGrey, false},
        {"second family", Board("GQ-W52", "1.30", 130, 1, 0, 0x10020000), "W52", "RevI", "GQ-W52 Ver1.30",
         1u + (130u << 16), kLabelGrey, true},
        {"version 0.0 gives no product text", Board("GQ-W51", "0.0", 0, 0, 0, 0x10010000), "W51", "RevI", "", 0,
         kLabelRed, false},
        {"no name gives no product text", Board("", "1.20", 120, 0, 0, 0x20000), "L42", "RevI", "", 120u << 16,
         kLabelGrey, false},
        {"unknown type code", Board("X", "1.20", 120, 0, 1, 0x30000), "", "RevD", "X Ver1.20", 120u << 16, kLabelGrey,
         false},
        {"unknown second-family code", Board("GQ-W54", "1.20", 120, 0, 0, 0x10040000), "", "RevI", "GQ-W54 Ver1.20",
         120u << 16, kLabelGrey, false},
        {"paxm", Board("PAXM-02", "2.00", 200, 0, 0, 0x11020000), "PAXM-02", "RevI", "PAXM-02 Ver2.00", 200u << 16,
         kLabelGrey, false},
        {"a board that did not answer", TNETInfo{}, "LXX", "RevI", "", 0, kLabelRed, false},
    };
    for (const NetCase& c : cases) {
        SCOPED_TRACE(c.name);
        NetInfoDisplay display;
        TQVIDFile id;
        // A value with many bits set shows that the code is replaced. Rows that expect 0 would
        // fail if the function merely added or ORed its bits in.
        id.InterfaceCode = 0xDEADBEEF;
        TCommFile comm;
        // Rows with an empty product text pass only if the function clears the old text instead of
        // leaving it alone.
        comm.NetProductText = "stale";
        ShowNetInterfaceInfo(c.info, display, id, comm);
        EXPECT_EQ(display.ProLabel, c.proLabel);
        EXPECT_EQ(display.ZelpRevLabel, c.revLabel);
        EXPECT_EQ(comm.NetProductText, c.productText);
        // The record keeps the type code as a signed number. The codes used here have the top bit
        // clear, so the cast does not change their value.
        EXPECT_EQ(comm.NetProductCode, static_cast<std::int32_t>(c.info.TypeCode));
        EXPECT_EQ(id.InterfaceCode, c.interfaceCode);
        EXPECT_EQ(display.SoftVersionColour, c.colour);
        EXPECT_EQ(display.VerErrorVisible, c.colour == kLabelRed);
        EXPECT_EQ(display.ExFlowEVisible, c.extendedFlow);
        EXPECT_EQ(display.SProductNameE, c.info.Name);
        EXPECT_EQ(display.SMACAddress, c.info.MacAddress);
        EXPECT_EQ(display.SHardVersion, c.info.Version1);
        EXPECT_EQ(display.SSoftVersion, c.info.Version2);
    }
}

TEST(NetInterfaceDisplay, EveryBoardCodeOfTheTable)
{
    // The whole code must match: 0x10111 differs from 0x10000, and 1 is not taken for 0. The
    // entries with an empty text lie just outside the known ones, for example 0x11040000 after
    // 0x11030000.
    const std::pair<std::uint32_t, const char*> table[] = {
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
        {0x40000, ""},
        {0x11040000, ""},
        {1, ""},
    };
    // The code is printed in hexadecimal on a failure so that it can be found in the table as
    // written.
    for (const auto& [code, text] : table)
        EXPECT_EQ(BoardCodeText(code), text) << std::hex << code;
}

// A USB component whose answers the test sets.
class FakeUsb : public UsbInfoSource {
public:
    bool GetIsOpen() override { return open; }
    bool GetDeviceDescriptor(USBDeviceDescriptor* d) override
    {
        // On failure the descriptor is left untouched, so the caller has to go by the return
        // value.
        if (!descriptor)
            return false;
        d->bcdDevice = release;
        return true;
    }
    std::uint32_t GetQVUSBVersion() override { return driver; }
    bool GetStrings(std::string& first, std::string& product, std::string& serial, std::string& board) override
    {
        // A failure leaves the four texts as the caller passed them. The test with failed strings
        // relies on this to see empty fields.
        if (!strings)
            return false;
        first = "maker";
        product = productName;
        serial = serialText;
        board = boardText;
        return true;
    }
    std::uint32_t GetDeviceStatus() override { return status; }
    // The type comes from the low byte of the same status word that GetDeviceStatus returns, so a
    // case sets both with one number. A status of (0x9 << 2) | 0x02 is 0x26 and must be shown as
    // "TALO".
    int GetDeviceType() override { return DecodeDeviceType(static_cast<std::uint8_t>(status & 0xFF)); }

    bool open = true;
    bool descriptor = true;
    // Shown as "1.10": the high byte stands before the point and the low byte after it as two
    // hexadecimal digits.
    std::uint16_t release = 0x0110;
    // Shown as "2.03". The digits are hexadecimal, as the case with 0x1A5 and its label "1.A5"
    // proves. 0xFFFFFFFF stands for an unknown version.
    std::uint32_t driver = 0x0203;
    bool strings = true;
    std::string productName = "QV-T100";
    std::string serialText = "S0000001";
    std::string boardText = "GQ-U10";
    // Zero is the plain case: label "GQU", no extended flow and nothing added to the interface
    // code beyond the driver version.
    std::uint32_t status = 0;
};

// The fake is held by value, so a change made for one row cannot leak into another.
struct UsbCase {
    const char* name;
    FakeUsb usb;
    // Expected:
    std::string driverLabel;
    std::string productVersion;
    std::string onBoard;
    bool exFlow;
    // The sum of the flow bit, the driver version shifted by 8 and a part for the device type. For
    // "TALO" with flow that is 1 + 0x20300 + 0x04000000 = 0x04020301. An unknown driver version
    // makes the whole code 0.
    std::uint32_t interfaceCode;
    std::string productText;
    std::string driverText;
};

// Starts from the default answers and lets the case alter what it is about, so a row names just
// its difference. The auto parameter makes this a template that accepts a different lambda per
// row.
FakeUsb Usb(auto change)
{
    FakeUsb u;
    change(u);
    return u;
}

TEST(UsbInterfaceDisplay, LabelsCodeAndTextsFollowTheComponent)
{
    const UsbCase cases[] = {
        {"driver 2.03, release 1.10, TALO with extended flow", Usb([](FakeUsb& u) { u.status = (0x9u << 2) | 0x02u; }),
         "2.03", "1.10", "TALO", true, 1u + (0x0203u << 8) + 0x04000000u, "QV-T100 Ver1.10", "QVUSB Driver Ver2.03"},
        {"MX without extended flow", Usb([](FakeUsb& u) { u.status = 0x2u << 2; }), "2.03", "1.10", "MX", false,
         (0x0203u << 8) + 0x02000000u, "QV-T100 Ver1.10", "QVUSB Driver Ver2.03"},
        // What Linux gives: the maker's driver version and status cannot be read.
        {"driver version and status unknown", Usb([](FakeUsb& u) { u.driver = 0xFFFFFFFF; }), "", "1.10", "GQU", false,
         0, "QV-T100 Ver1.10", ""},
        {"unknown driver clears the code whatever the status", Usb([](FakeUsb& u) {
             // The flow bit is set here, so the flow mark is still expected while the code stays
             // 0. The two results must not be derived from one another.
             u.driver = 0xFFFFFFFF;
             u.status = 0x02;
         }),
         "", "1.10", "GQU", true, 0, "QV-T100 Ver1.10", ""},
        {"closed port: no release number, no product text", Usb([](FakeUsb& u) { u.open = false; }), "2.03", "", "GQU",
         false, 0x0203u << 8, "", "QVUSB Driver Ver2.03"},
        {"a driver version of 0x1A5", Usb([](FakeUsb& u) { u.driver = 0x1A5; }), "1.A5", "1.10", "GQU", false,
         0x1A5u << 8, "QV-T100 Ver1.10", "QVUSB Driver Ver1.A5"},
    };
    // Copied on purpose: the table is const, but the fake's methods are not.
    for (UsbCase c : cases) {
        SCOPED_TRACE(c.name);
        TUSBInfo info;
        // Reading and showing are separate steps. The display step sees just the TUSBInfo, so
        // whatever it needs has to be collected here.
        GetUSBInterfaceInfo(c.usb, info);
        UsbInfoDisplay display;
        TQVIDFile id;
        TCommFile comm;
        ShowUsbInterfaceInfo(info, display, id, comm);
        EXPECT_EQ(display.SDriverVersion, c.driverLabel);
        EXPECT_EQ(display.SProductVersion, c.productVersion);
        // The same name is expected for the closed port too, because the fake's strings do not
        // depend on open.
        EXPECT_EQ(display.SProductName, "QV-T100");
        EXPECT_EQ(display.SSerialNumber, "S0000001");
        EXPECT_EQ(display.SGQString, "GQ-U10");
        EXPECT_EQ(display.OnBordLabel, c.onBoard);
        EXPECT_EQ(display.ExFlowVisible, c.exFlow);
        EXPECT_EQ(id.InterfaceCode, c.interfaceCode);
        EXPECT_EQ(comm.USBProductText, c.productText);
        EXPECT_EQ(comm.USBDriverText, c.driverText);
        EXPECT_EQ(comm.USBSerialText, "S0000001");
        EXPECT_EQ(comm.USBBoardText, "GQ-U10");
    }
}

TEST(UsbInterfaceDisplay, FailedStringsLeaveNameSerialAndBoardEmpty)
{
    FakeUsb usb;
    usb.strings = false;
    TUSBInfo info;
    GetUSBInterfaceInfo(usb, info);
    UsbInfoDisplay display;
    TQVIDFile id;
    TCommFile comm;
    ShowUsbInterfaceInfo(info, display, id, comm);
    EXPECT_EQ(display.SProductName, "");
    EXPECT_EQ(display.SSerialNumber, "");
    EXPECT_EQ(display.SGQString, "");
    // The release number 1.10 was still readable, but without a product name no text such as "
    // Ver1.10" may be left in the record.
    EXPECT_EQ(comm.USBProductText, "");
    EXPECT_EQ(comm.USBSerialText, "");
}

// The page's displays: a USB identification fills the USB box and the
// record, a reset of the identification returns both boxes to "None".
TEST(InterfaceInfoPage, ResetReturnsTheBoxesToNoneAndNetworkTestNeedsTheEthernetSheet)
{
    MainState state;
    TFirmWriter engine;
    CommSetupPage page(state, engine);
    FakeUsb usb;
    usb.status = 0x02;
    page.UsbSource = &usb;
    state.Comm.IF = kIfUsb;
    page.UsbInterfaceInfo();
    EXPECT_EQ(page.Usb.SDriverVersion, "2.03");
    EXPECT_TRUE(page.Usb.ExFlowVisible);
    EXPECT_EQ(state.Comm.USBDriverText, "QVUSB Driver Ver2.03");
    // The code has to be non-zero here, or the zero expected after the reset would prove nothing.
    EXPECT_NE(page.PrinterInfo.InterfaceCode, 0u);

    // The network test on the USB sheet does nothing.
    page.NetInterfaceTest();
    EXPECT_EQ(page.Net.SProductNameE, "None");
    EXPECT_EQ(page.Net.ProLabel, "");

    // The network test did nothing, so the network box is filled by hand to give the reset
    // something to clear.
    page.Net.ZelpRevLabel = "RevD";
    page.Net.SoftVersionColour = kLabelRed;
    page.Net.VerErrorVisible = true;
    // This call is the reset: it clears both boxes, the record's driver text and the
    // identification, whichever interface was identified.
    page.CommSetupPageControlChange();
    EXPECT_EQ(page.Usb.SDriverVersion, "None");
    EXPECT_EQ(page.Usb.SGQString, "None");
    EXPECT_FALSE(page.Usb.ExFlowVisible);
    EXPECT_EQ(page.Usb.OnBordLabel, "");
    EXPECT_EQ(page.Net.ZelpRevLabel, "");
    EXPECT_EQ(page.Net.SoftVersionColour, kLabelGrey);
    EXPECT_FALSE(page.Net.VerErrorVisible);
    EXPECT_EQ(state.Comm.USBDriverText, "");
    EXPECT_EQ(page.PrinterInfo.InterfaceCode, 0u);
    EXPECT_FALSE(page.NextButtonEnabled);
}

} // namespace
} // namespace qv
