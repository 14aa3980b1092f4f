#pragma once
// The port sheet's setting controls as data, and the two ways between them
// and the port record: the record shown in the controls (with its
// corrections) and the controls read back into the record. The Find lists
// and the network address fields' rule live here too.
#include <array>
#include <string>
#include <vector>

#include "engine/comm_file.h"

namespace qv {

struct CommControls {
    int Sheet = 0; // active link sheet: 0 serial, 1 parallel, 2 USB, 3 Ethernet; -1 none
    std::vector<std::string> ComItems{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};
    int ComIndex = 0;
    int SpeedIndex = 4; // "19200 bps"
    int ParityIndex = 0;
    bool Negotiation = true;
    bool NoFlowControl = false;
    std::vector<std::string> LptItems{"LPT1", "LPT2", "LPT3", "LPT4"};
    int LptIndex = 0;
    std::vector<std::string> UsbItems{"QVUSB000"};
    int UsbIndex = 0;
    std::array<std::string, 4> Edits{"192", "168", "192", "168"};
    std::vector<std::string> NetItems; // addresses found
    int NetIndex = -1;
    // The port the record names where its list lacks it: listed all the same,
    // selected and marked as not found, so that the port shown is the port
    // used. Empty when the list holds the record's port.
    std::string ComNotFound, LptNotFound, UsbNotFound;
};

inline constexpr int kSpeedItems = 8;
extern const char* const kSpeedItemTexts[kSpeedItems];
extern const char* const kParityItemTexts[3];

// The speed list's index to the serial component's speed code, and back
// (a speed the list lacks shows as 19200).
int SpeedCodeOfItem(int index);
int SpeedItemOfCode(int code);

// An address field read as a number: leading blanks skipped, an optional
// sign, the digits up to the first other character; no digits give 0.
int ReadAddressField(const std::string& text);
bool AddressFieldValid(const std::string& text);
// Every field lies in 0..255; otherwise test, print and write are refused.
bool AddressValid(const CommControls& c);

// Controls -> record. The frame is always 8 data bits and one stop bit. An
// invalid address leaves the record's address as it was.
void UpdateCommSettings(const CommControls& c, TCommFile& rec);
// Record -> controls, correcting the record where the controls cannot show it.
void ShowCommSettings(TCommFile& rec, CommControls& c);

// The items that name the record's serial, parallel and USB ports.
std::string ComItemOf(const TCommFile& rec);
std::string LptItemOf(const TCommFile& rec);
std::string UsbItemOf(const TCommFile& rec);

// Selects the named port in a list; a port the list lacks is added after the
// others and becomes the list's not-found port (replacing an earlier one).
// Answers the index selected.
int SelectPort(std::vector<std::string>& items, std::string& notFound, const std::string& name);

// The lists the Find buttons make from their component's entries (-1: none);
// an empty result gives the one default item.
std::vector<std::string> ComFindItems(const int* entries, int count);
std::vector<std::string> LptFindItems(const int entries[4]);
std::vector<std::string> UsbFindItems(const int* entries, int count);
// A found address chosen: its four numbers go to the address fields.
void SelectFoundAddress(CommControls& c);

} // namespace qv
