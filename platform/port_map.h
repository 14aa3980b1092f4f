#pragma once
// Port names as the programs show them (COM1, LPT1, QVUSB000) resolved to
// Linux device paths. One resolver for both programs.
//
// An explicit map wins: a folder of symbolic links named after the ports
// ($QV_PORT_DIR, else $XDG_CONFIG_HOME/qvports, else ~/.config/qvports).
// Otherwise COMn -> /dev/ttyS(n-1), LPTn -> /dev/lp(n-1),
// QVUSBnnn -> the nnn-th /dev/usb/lp device.
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The folder of the explicit map (it need not exist).
std::string PortMapDir();

// The device path for a port name, or nothing for a name that is not a port
// name. The path need not exist.
std::optional<std::string> ResolvePort(const std::string& name);

// Shorthands for the numbered kinds (n is 1-based for COM and LPT, 0-based for QVUSB).
std::optional<std::string> ResolveCom(int n);
std::optional<std::string> ResolveLpt(int n);
std::optional<std::string> ResolveQvUsb(int n);

// Whether the named port resolves to a path that exists now.
bool PortExists(const std::string& name);

// Port names of one kind ("COM", "LPT", "QVUSB") that exist now: mapped names
// and default devices that are present, in numeric order, without repeats.
std::vector<std::string> ListPorts(const std::string& kind);

} // namespace qv
