#pragma once
// The serial port names the settings dialog offers.
#include <string>
#include <vector>

namespace kv {

// The COM names found (port map and present devices), sorted as text, kept
// when their number is 1..99; COM1 to COM99 when none is found.
std::vector<std::string> ListComPorts();
// The rule itself, over any list of names.
std::vector<std::string> ComPortList(std::vector<std::string> found);

} // namespace kv
