#pragma once
// Why a device did not open, as a person fixing it needs to read it.
#include <string>

namespace qv {

// The system's text of `error` (errno of the open of `path`). A permission
// error also names the group the device belongs to (the link followed): a
// user who joins it may open the port.
std::string OpenFailureText(const std::string& path, int error);

} // namespace qv
