#pragma once
// Romburn's version as its windows write it: "4.00 beta2" for 4.0.2.
#include <string>

#include "platform/build_version.h"

namespace qv {

// Major, a full stop, the minor in two digits, then " beta" and the release
// while it is below 100.
std::string VersionText(const VersionNumbers& v);
// The build's version in that form.
std::string ProgramVersionText();

} // namespace qv
