#pragma once
// A symbolic link to a simulator's device (a port-map entry such as
// ports/COM7). It replaces an older link but never a file, and goes away at
// the end only while it still points at this simulator's device.
#include <string>

namespace sim {

// Makes `link` (and its missing parent folders) point at `device`; false with
// `error` set when that cannot be done.
bool MakeSlaveLink(const std::string& link, const std::string& device, std::string* error);
void RemoveSlaveLink(const std::string& link, const std::string& device);

} // namespace sim
