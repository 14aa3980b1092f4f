#pragma once
// The check sheet's option boxes that the write engine and the pages read.
// The printer-ID box and the communication test box live in MainState
// (PtrIDCheck, CommTestCheckBox) because the settings file sets them too.
#include <string>

namespace qv {

struct CheckOptions {
    bool Info03CheckBox = false;  // skip the information-record check when writing
    bool Ether01CheckBox = false; // the Ethernet search collects every board that answers
    bool Ether02CheckBox = false; // the port page's test reads the network interface information
    bool MessageCheckBox = false; // the messages after each file follow the operator's settings
    bool CloseCheckBox = false;   // "Not Close": the port stays open after a test or a file
    std::string CloseWait = "20"; // 500 ms pauses after leaving write mode on a "W52" board
};

} // namespace qv
