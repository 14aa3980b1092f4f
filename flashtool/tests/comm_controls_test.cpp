// The port sheet's controls and the port record, both ways, with the
// corrections the controls impose, the speed tables, the Find lists and the
// address fields' rule.
#include <gtest/gtest.h>

#include "flashtool/core/comm_controls.h"

namespace qv {
namespace {

// Rows are filled by position: first the record and the lists, then the controls and the record
// expected afterwards. The order of the fields must therefore match the table, and the last two
// have defaults so that most rows can leave them out.
struct ShowCase {
    const char* name;
    TCommFile rec;
    std::vector<std::string> comItems; // empty: the sheet's nine defaults
    std::vector<std::string> lptItems; // empty: LPT1..LPT4
    // Expected controls:
    int sheet;
    // The text at the selected index, not the index itself, since a missing port may be added to
    // the list.
    std::string comItem;
    std::string speedItem;
    // -1 means that nothing is selected.
    int parityIndex;
    std::string lptItem;
    std::string usbItem;
    // Expected record after the corrections:
    std::int32_t baudRate;
    // Ports count from zero: 2 is COM3.
    std::int32_t comPort;
    std::int32_t lptPort;
    // The record's ports that the lists lack: listed, selected, marked.
    std::string comNotFound = {};
    std::string lptNotFound = {};
};

// Starts from a default record and applies only the given change, so a row names just what
// differs. The record is returned by value and rows share nothing.
TCommFile Rec(auto change)
{
    TCommFile r;
    change(r);
    return r;
}

TEST(CommControls, RecordShownWithItsCorrections)
{
    const ShowCase cases[] = {
        {"defaults", TCommFile{}, {}, {}, 0, "COM1", "19200 bps", 0, "LPT1", "QVUSB000", 8, 0, 0},
        {"serial COM3 at 115200 even",
         Rec([](TCommFile& r) {
             // Shown as COM3, one above the stored number.
             r.COMPort = 2;
             // Code 12 is 115200 bps, the last item of the speed list.
             r.BaudRate = 12;
             r.Parity = 2;
         }),
         {},
         {},
         0,
         "COM3",
         "115200 bps",
         2,
         "LPT1",
         "QVUSB000",
         12,
         2,
         0},
        {"speed 13 is not listed: shows 19200, stays 13",
         Rec([](TCommFile& r) { r.BaudRate = 13; }),
         {},
         {},
         0,
         "COM1",
         "19200 bps",
         0,
         "LPT1",
         "QVUSB000",
         13,
         0,
         0},
        {"speed 14 becomes 8",
         Rec([](TCommFile& r) { r.BaudRate = 14; }),
         {},
         {},
         0,
         "COM1",
         "19200 bps",
         0,
         "LPT1",
         "QVUSB000",
         8,
         0,
         0},
        {"speed 15 becomes 8",
         Rec([](TCommFile& r) { r.BaudRate = 15; }),
         {},
         {},
         0,
         "COM1",
         "19200 bps",
         0,
         "LPT1",
         "QVUSB000",
         8,
         0,
         0},
        {"negative speed becomes 8",
         Rec([](TCommFile& r) { r.BaudRate = -1; }),
         {},
         {},
         0,
         "COM1",
         "19200 bps",
         0,
         "LPT1",
         "QVUSB000",
         8,
         0,
         0},
        {"speed 1 (300) shows 19200",
         Rec([](TCommFile& r) { r.BaudRate = 1; }),
         {},
         {},
         0,
         "COM1",
         "19200 bps",
         0,
         "LPT1",
         "QVUSB000",
         1,
         0,
         0},
        {"COM port above 127 becomes 0",
         Rec([](TCommFile& r) { r.COMPort = 128; }),
         {},
         {},
         0,
         "COM1",
         "19200 bps",
         0,
         "LPT1",
         "QVUSB000",
         8,
         0,
         0},
        {"COM port 127 is kept though the list lacks it",
         Rec([](TCommFile& r) { r.COMPort = 127; }),
         {},
         {},
         0,
         "COM128",
         "19200 bps",
         0,
         "LPT1",
         "QVUSB000",
         8,
         127,
         0,
         "COM128"},
        {"COM12 found after a Find, letter case ignored",
         Rec([](TCommFile& r) { r.COMPort = 11; }),
         {"COM2", "com12"},
         {},
         0,
         "com12",
         "19200 bps",
         0,
         "LPT1",
         "QVUSB000",
         8,
         11,
         0},
        {"LPT above 4 becomes 0",
         Rec([](TCommFile& r) {
             r.IF = kIfParallel;
             // Out of range, so the record itself is set to 0 and LPT1 is shown. A port in range
             // that the list lacks is handled differently: it is kept and marked.
             r.LPTPort = 5;
         }),
         {},
         {},
         1,
         "COM1",
         "19200 bps",
         0,
         "LPT1",
         "QVUSB000",
         8,
         0,
         0},
        {"LPT3 in a list of LPT1 and LPT3",
         Rec([](TCommFile& r) {
             r.IF = kIfParallel;
             // Found by its name: LPT3 is at index 1 of this list, yet the record keeps 2. The
             // index must never be taken for the port number.
             r.LPTPort = 2;
         }),
         {},
         {"LPT1", "LPT3"},
         1,
         "COM1",
         "19200 bps",
         0,
         "LPT3",
         "QVUSB000",
         8,
         0,
         2},
        // The port shown is the port used: a port the list lacks is listed, marked, and kept.
        {"LPT2 missing from the list",
         Rec([](TCommFile& r) { r.LPTPort = 1; }),
         {},
         {"LPT1", "LPT3"},
         0,
         "COM1",
         "19200 bps",
         0,
         "LPT2",
         "QVUSB000",
         8,
         0,
         1,
         "",
         "LPT2"},
        {"COM5 missing from the list",
         Rec([](TCommFile& r) { r.COMPort = 4; }),
         {"COM1"},
         {},
         0,
         "COM5",
         "19200 bps",
         0,
         "LPT1",
         "QVUSB000",
         8,
         4,
         0,
         "COM5"},
        {"USB device 3",
         Rec([](TCommFile& r) {
             r.IF = kIfUsb;
             // USB names count from zero and have three digits, so 3 is QVUSB003, without the step
             // of one that COM and LPT need.
             r.USBPort = 3;
         }),
         {},
         {},
         2,
         "COM1",
         "19200 bps",
         0,
         "LPT1",
         "QVUSB003",
         8,
         0,
         0},
        {"mark parity has no item",
         Rec([](TCommFile& r) { r.Parity = 3; }),
         {},
         {},
         0,
         "COM1",
         "19200 bps",
         -1,
         "LPT1",
         "QVUSB000",
         8,
         0,
         0},
        {"interface 7 shows the serial sheet",
         Rec([](TCommFile& r) { r.IF = 7; }),
         {},
         {},
         0,
         "COM1",
         "19200 bps",
         0,
         "LPT1",
         "QVUSB000",
         8,
         0,
         0},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New controls for each row, so a port marked as not found in one row cannot show up in
        // the next.
        CommControls controls;
        // An empty list in the row means the defaults that the controls start with, so they are
        // replaced only when the row names items.
        if (!c.comItems.empty())
            controls.ComItems = c.comItems;
        if (!c.lptItems.empty())
            controls.LptItems = c.lptItems;
        // ShowCommSettings corrects the record it is given, so it works on a copy and the row
        // stays as written.
        TCommFile rec = c.rec;
        ShowCommSettings(rec, controls);
        EXPECT_EQ(controls.Sheet, c.sheet);
        // An index of -1 becomes a huge number in the cast, and at() then throws instead of
        // reading outside the list.
        EXPECT_EQ(controls.ComItems.at(static_cast<std::size_t>(controls.ComIndex)), c.comItem);
        EXPECT_EQ(kSpeedItemTexts[controls.SpeedIndex], c.speedItem);
        EXPECT_EQ(controls.ParityIndex, c.parityIndex);
        EXPECT_EQ(controls.LptItems.at(static_cast<std::size_t>(controls.LptIndex)), c.lptItem);
        // The USB list is reduced to the single device the record names.
        EXPECT_EQ(controls.UsbItems, std::vector<std::string>{c.usbItem});
        // What is shown and what is stored can differ: code 13 shows 19200 bps but stays 13 in the
        // record, while 14 is changed to 8.
        EXPECT_EQ(rec.BaudRate, c.baudRate);
        EXPECT_EQ(rec.COMPort, c.comPort);
        EXPECT_EQ(rec.LPTPort, c.lptPort);
        EXPECT_EQ(controls.ComNotFound, c.comNotFound);
        EXPECT_EQ(controls.LptNotFound, c.lptNotFound);
    }
}

// A record shown twice, each time naming a port the list lacks: one marked
// port at a time, and one that turns up in a later list is no longer marked.
TEST(CommControls, OneNotFoundPortPerList)
{
    CommControls c;
    c.ComItems = {"COM1"};
    TCommFile rec;
    // Port 4 is COM5, which the list lacks, so it is added and marked.
    rec.COMPort = 4;
    ShowCommSettings(rec, c);
    // Port 5 is COM6. It must take the place of COM5, or the list would grow with every record
    // shown.
    rec.COMPort = 5;
    ShowCommSettings(rec, c);
    EXPECT_EQ(c.ComItems, (std::vector<std::string>{"COM1", "COM6"}));
    EXPECT_EQ(c.ComNotFound, "COM6");
    // COM1 is a real entry, so the added COM6 leaves the list along with its mark, and the
    // selection goes back to index 0.
    rec.COMPort = 0;
    ShowCommSettings(rec, c);
    EXPECT_EQ(c.ComItems, std::vector<std::string>{"COM1"});
    EXPECT_EQ(c.ComNotFound, "");
    EXPECT_EQ(c.ComIndex, 0);
}

TEST(CommControls, ControlsReadBackIntoTheRecord)
{
    CommControls c;
    c.Sheet = kIfEthernet;
    c.ComItems = {"COM1", "COM12"};
    // Selects COM12, which is stored as 12 - 1 = 11: the number comes from the item's text and not
    // from its place in the list.
    c.ComIndex = 1;
    // Item 7 is 115200 bps, stored as code 12.
    c.SpeedIndex = 7;
    c.ParityIndex = 1;
    c.Negotiation = false;
    // The control is worded as a negation, so true is stored as FlowControl 0.
    c.NoFlowControl = true;
    c.LptItems = {"LPT1", "LPT3"};
    c.LptIndex = 1;
    c.UsbItems = {"QVUSB000", "QVUSB003"};
    // Selects QVUSB003, stored as 3 with nothing subtracted.
    c.UsbIndex = 1;
    // The third field has leading blanks, which must still read as 0.
    c.Edits = {"10", "0", "  0", "5"};
    TCommFile rec;
    // Both start with values other than the expected 4 and 0, to show that the update sets them
    // although no control here chooses them.
    rec.ByteSize = 3;
    rec.StopBit = 2;
    UpdateCommSettings(c, rec);
    EXPECT_EQ(rec.IF, kIfEthernet);
    EXPECT_EQ(rec.COMPort, 11);
    EXPECT_EQ(rec.BaudRate, 12);
    EXPECT_EQ(rec.ByteSize, 4);
    EXPECT_EQ(rec.StopBit, 0);
    EXPECT_EQ(rec.Parity, 1);
    EXPECT_EQ(rec.FlowControl, 0);
    EXPECT_EQ(rec.Negotiation, 0);
    EXPECT_EQ(rec.LPTPort, 2);
    EXPECT_EQ(rec.USBPort, 3);
    EXPECT_EQ(rec.IP, (std::array<std::uint8_t, 4>{10, 0, 0, 5}));

    // Shown again, the controls give the same record.
    CommControls again;
    // The COM and LPT lists are handed over so that the ports are found and not added as missing.
    // The USB list is not, because showing the record builds it anew.
    again.ComItems = c.ComItems;
    again.LptItems = c.LptItems;
    // Shown from a copy, so that a correction made while showing cannot alter the record compared
    // against.
    TCommFile shown = rec;
    ShowCommSettings(shown, again);
    TCommFile back = rec;
    UpdateCommSettings(again, back);
    EXPECT_EQ(back.COMPort, rec.COMPort);
    EXPECT_EQ(back.BaudRate, rec.BaudRate);
    EXPECT_EQ(back.LPTPort, rec.LPTPort);
    EXPECT_EQ(back.USBPort, rec.USBPort);
    EXPECT_EQ(back.IP, rec.IP);
    EXPECT_EQ(back.Negotiation, rec.Negotiation);
}

TEST(CommControls, SpeedTablesBothWays)
{
    // The position is the item in the speed list and the value its code. Codes 7 and 10 have no
    // item, so the two cannot be converted by adding a constant.
    const int codes[8] = {3, 4, 5, 6, 8, 9, 11, 12};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(SpeedCodeOfItem(i), codes[i]);
        EXPECT_EQ(SpeedItemOfCode(codes[i]), i);
    }
    // A code without an item falls back to item 4, 19200 bps. The way back is then not the same
    // code: 13 gives item 4, and item 4 gives 8.
    const int listed[15] = {4, 4, 4, 0, 1, 2, 3, 4, 4, 5, 4, 6, 7, 4, 4};
    for (int code = 0; code < 15; ++code)
        EXPECT_EQ(SpeedItemOfCode(code), listed[code]) << code;
}

TEST(CommControls, AddressFieldsOutsideTheByteRangeAreInvalidAndNeverSubstituted)
{
    struct Case {
        const char* text;
        int value;
        // Parsing stops at the first character that does not fit, so "1 2" is 1 and "abc" or
        // blanks are 0, all of them valid. Only the resulting number is judged, against 0 to 255.
        bool valid;
    } fields[] = {
        {"192", 192, true},  {"0", 0, true},    {"255", 255, true}, {"256", 256, false},
        {"300", 300, false}, {"   ", 0, true},  {"", 0, true},      {" 7 ", 7, true},
        {"-1", -1, false},   {"+12", 12, true}, {"1 2", 1, true},   {"abc", 0, true},
    };
    for (const auto& f : fields) {
        // The value comes back as typed, without being limited: 256 stays 256 and is merely
        // reported as invalid.
        EXPECT_EQ(ReadAddressField(f.text), f.value) << f.text;
        EXPECT_EQ(AddressFieldValid(f.text), f.valid) << f.text;
    }

    CommControls c;
    c.Sheet = kIfEthernet;
    // One bad field makes the whole address invalid. Stored in a byte, 300 would turn into 300 -
    // 256 = 44, a different address.
    c.Edits = {"10", "0", "0", "300"};
    EXPECT_FALSE(AddressValid(c));
    TCommFile rec;
    // A recognisable earlier address, so that taking over even the three good fields would be
    // noticed.
    rec.IP = {127, 0, 0, 2};
    UpdateCommSettings(c, rec);
    EXPECT_EQ(rec.IP, (std::array<std::uint8_t, 4>{127, 0, 0, 2})) << "an invalid address is not taken";
}

TEST(CommControls, FindListsAndTheirDefaults)
{
    int com[128];
    // -1 marks a port that was not found. Zero cannot serve for that, since it is the number of
    // the first port.
    std::fill_n(com, 128, -1);
    // An empty search still yields the first port, so the list is never left without an item to
    // select.
    EXPECT_EQ(ComFindItems(com, 128), std::vector<std::string>{"COM1"});
    // Entry 2 is the third port and is listed as COM3; names follow the order of the array.
    com[2] = 2;
    com[11] = 11;
    EXPECT_EQ(ComFindItems(com, 128), (std::vector<std::string>{"COM3", "COM12"}));

    int lpt[4] = {-1, -1, -1, -1};
    EXPECT_EQ(LptFindItems(lpt), std::vector<std::string>{"LPT1"});
    lpt[0] = 0;
    lpt[2] = 2;
    EXPECT_EQ(LptFindItems(lpt), (std::vector<std::string>{"LPT1", "LPT3"}));

    int usb[128];
    std::fill_n(usb, 128, -1);
    EXPECT_EQ(UsbFindItems(usb, 128), std::vector<std::string>{"QVUSB000"});
    usb[0] = 0;
    // USB devices keep their number in the name, so entry 1 is QVUSB001 and not QVUSB002.
    usb[1] = 1;
    EXPECT_EQ(UsbFindItems(usb, 128), (std::vector<std::string>{"QVUSB000", "QVUSB001"}));
}

TEST(CommControls, FoundAddressFillsTheFields)
{
    CommControls c;
    c.NetItems = {"10.0.0.1", "192.168.0.5"};
    // The second address is chosen, to show that the index is used and not simply the first item.
    c.NetIndex = 1;
    SelectFoundAddress(c);
    EXPECT_EQ(c.Edits, (std::array<std::string, 4>{"192", "168", "0", "5"}));

    // A host name cannot be split into four numbers, so the fields must keep the address filled in
    // before.
    c.NetItems = {"board.local"};
    // The new list has a single entry, so the index is moved back inside it.
    c.NetIndex = 0;
    SelectFoundAddress(c);
    EXPECT_EQ(c.Edits, (std::array<std::string, 4>{"192", "168", "0", "5"})) << "not an address: fields kept";
}

} // namespace
} // namespace qv
