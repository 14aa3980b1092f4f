/*
 * Carries the port settings between the sheet's controls and the port record, and builds the port
 * lists the controls offer. Showing a record first corrects values the lists cannot hold, then
 * selects the matching items; reading back turns the selected items into numbers again. Port names
 * are the link between the two directions: the record stores a number, the list stores text such
 * as "COM3", and SelectPort makes sure the record's port is present in its list. Selections that
 * are out of range mostly leave the record's value alone.
 */
#include "flashtool/core/comm_controls.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "platform/letter_case.h"

namespace qv {

// The position in this list is the index into kSpeedCodes, so both must keep the same order and
// length.
const char* const kSpeedItemTexts[kSpeedItems] = {"1200 bps",  "2400 bps",  "4800 bps",  "9600 bps",
                                                  "19200 bps", "38400 bps", "57600 bps", "115200 bps"};
const char* const kParityItemTexts[3] = {"NoParity", "OddParity", "EvenParity"};

namespace {

constexpr int kSpeedCodes[kSpeedItems] = {3, 4, 5, 6, 8, 9, 11, 12};
// The inverse of kSpeedCodes, indexed by code: code 12 gives item 7, "115200 bps". Codes without
// an item give 4, "19200 bps".
constexpr int kSpeedItemOfCode[15] = {4, 4, 4, 0, 1, 2, 3, 4, 4, 5, 4, 6, 7, 4, 4};

// The sign is tested before the cast, as -1, the mark for no selection, would otherwise become a
// huge unsigned number.
bool InRange(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// The number after an item's prefix ("COM12" -> 12).
int NumberAfter(const std::string& item, std::size_t prefix)
{
    return item.size() > prefix ? ReadAddressField(item.substr(prefix)) : 0;
}

int FindItem(const std::vector<std::string>& items, const std::string& wanted)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (EqualsNoCase(items[i], wanted))
            return static_cast<int>(i);
    return -1;
}

} // namespace

int SpeedCodeOfItem(int index)
{
    return InRange(index, kSpeedItems) ? kSpeedCodes[index] : kSpeedCodes[4];
}

int SpeedItemOfCode(int code)
{
    return code >= 0 && code < 15 ? kSpeedItemOfCode[code] : 4;
}

// Reads leniently: " 12x" gives 12 and "-5" gives -5. Text without digits gives 0, so an empty
// address field counts as valid.
int ReadAddressField(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
            value = INT_MAX; // far outside any address field's range anyway
        ++i;
    }
    return static_cast<int>(negative ? -value : value);
}

bool AddressFieldValid(const std::string& text)
{
    const int v = ReadAddressField(text);
    return v >= 0 && v <= 255;
}

bool AddressValid(const CommControls& c)
{
    for (const auto& e : c.Edits)
        if (!AddressFieldValid(e))
            return false;
    return true;
}

void UpdateCommSettings(const CommControls& c, TCommFile& rec)
{
    rec.IF = c.Sheet >= 0 && c.Sheet <= 3 ? c.Sheet : 0;
    // Items count from 1 and the record from 0, so "COM3" is stored as 2. With no valid selection
    // the record keeps its port.
    if (InRange(c.ComIndex, c.ComItems.size()))
        rec.COMPort = NumberAfter(c.ComItems[static_cast<std::size_t>(c.ComIndex)], 3) - 1;
    rec.BaudRate = SpeedCodeOfItem(c.SpeedIndex);
    rec.ByteSize = 4;
    rec.StopBit = 0;
    // A parity the list cannot show stays as the record holds it.
    if (InRange(c.ParityIndex, 3))
        rec.Parity = c.ParityIndex;
    rec.FlowControl = c.NoFlowControl ? 0 : 1;
    rec.Negotiation = c.Negotiation ? 1 : 0;
    if (InRange(c.LptIndex, c.LptItems.size()))
        rec.LPTPort = NumberAfter(c.LptItems[static_cast<std::size_t>(c.LptIndex)], 3) - 1;
    // Unlike the serial and parallel lists, a bad USB index falls back to the first item. USB
    // names already count from 0, so nothing is subtracted.
    const int usb = InRange(c.UsbIndex, c.UsbItems.size()) ? c.UsbIndex : 0;
    if (InRange(usb, c.UsbItems.size()))
        rec.USBPort = NumberAfter(c.UsbItems[static_cast<std::size_t>(usb)], 5);
    // The four numbers are taken together or not at all, so the record never holds a mix of old
    // and new address parts.
    if (AddressValid(c)) {
        for (std::size_t i = 0; i < 4; ++i)
            rec.IP[i] = static_cast<std::uint8_t>(ReadAddressField(c.Edits[i]));
    }
}

void ShowCommSettings(TCommFile& rec, CommControls& c)
{
    c.Sheet = rec.IF >= 0 && rec.IF <= 3 ? rec.IF : 0;
    // Corrects the record itself, not just the display; 8 is the code of "19200 bps".
    if (rec.BaudRate >= 14 || rec.BaudRate < 0)
        rec.BaudRate = 8;
    if (rec.COMPort > 127)
        rec.COMPort = 0;
    c.ComIndex = SelectPort(c.ComItems, c.ComNotFound, ComItemOf(rec));
    c.SpeedIndex = SpeedItemOfCode(rec.BaudRate);
    // A parity outside the list shows as no selection, and UpdateCommSettings then leaves the
    // record's value untouched.
    c.ParityIndex = InRange(rec.Parity, 3) ? rec.Parity : -1;
    c.Negotiation = rec.Negotiation != 0;

    if (rec.LPTPort > 4)
        rec.LPTPort = 0;
    // The record names the port (not its place in the list), as it does a serial one.
    c.LptIndex = SelectPort(c.LptItems, c.LptNotFound, LptItemOf(rec));

    // The list is replaced by the record's port alone, so index 0 is certain to name it.
    c.UsbItems = {UsbItemOf(rec)};
    c.UsbIndex = 0;
    c.UsbNotFound.clear(); // not searched: only a USB Find tells which devices are present
    for (std::size_t i = 0; i < 4; ++i)
        c.Edits[i] = std::to_string(rec.IP[i]);
}

std::string ComItemOf(const TCommFile& rec)
{
    return "COM" + std::to_string(rec.COMPort + 1);
}

std::string LptItemOf(const TCommFile& rec)
{
    return "LPT" + std::to_string(rec.LPTPort + 1);
}

std::string UsbItemOf(const TCommFile& rec)
{
    char usb[32];
    std::snprintf(usb, sizeof usb, "QVUSB%03d", rec.USBPort);
    return usb;
}

// With COM1 to COM9 listed and "COM12" wanted, COM12 is appended at index 9 and remembered in
// notFound. Selecting "COM2" later removes COM12 again and answers 1.
int SelectPort(std::vector<std::string>& items, std::string& notFound, const std::string& name)
{
    if (!notFound.empty()) {
        const int earlier = FindItem(items, notFound);
        // Removal has to come before the search below, because erasing an item shifts the indexes
        // after it.
        if (earlier >= 0)
            items.erase(items.begin() + earlier);
        notFound.clear();
    }
    int index = FindItem(items, name);
    if (index < 0) {
        items.push_back(name);
        notFound = name;
        index = static_cast<int>(items.size()) - 1;
    }
    return index;
}

// Entries are zero-based port numbers with -1 for an unused slot, so {0, -1, 4} gives "COM1" and
// "COM5".
std::vector<std::string> ComFindItems(const int* entries, int count)
{
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i)
        if (entries[i] != -1)
            items.push_back("COM" + std::to_string(entries[i] + 1));
    if (items.empty())
        items.push_back("COM1");
    return items;
}

std::vector<std::string> LptFindItems(const int entries[4])
{
    std::vector<std::string> items;
    for (int i = 0; i < 4; ++i)
        if (entries[i] != -1)
            items.push_back("LPT" + std::to_string(entries[i] + 1));
    if (items.empty())
        items.push_back("LPT1");
    return items;
}

std::vector<std::string> UsbFindItems(const int* entries, int count)
{
    std::vector<std::string> items;
    char text[32];
    for (int i = 0; i < count; ++i) {
        if (entries[i] == -1)
            continue;
        std::snprintf(text, sizeof text, "QVUSB%03d", entries[i]);
        items.push_back(text);
    }
    if (items.empty())
        items.push_back("QVUSB000");
    return items;
}

void SelectFoundAddress(CommControls& c)
{
    if (c.NetItems.empty())
        return;
    const int index = InRange(c.NetIndex, c.NetItems.size()) ? c.NetIndex : 0;
    const std::string text = c.NetItems[static_cast<std::size_t>(index)].substr(0, 32);
    std::array<std::string, 4> parts;
    std::size_t part = 0;
    for (char ch : text) {
        if (ch == '.') {
            // Leaves at a fourth dot, before parts would be indexed past its end.
            if (++part == 4)
                return;
        } else {
            parts[part] += ch;
        }
    }
    // Only a dotted address of four numbers fills the fields.
    if (part != 3)
        return;
    for (std::size_t i = 0; i < 4; ++i)
        c.Edits[i] = std::to_string(ReadAddressField(parts[i]));
}

} // namespace qv
