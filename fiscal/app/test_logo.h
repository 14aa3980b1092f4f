#pragma once
// The test logo command file shipped with the program: initialise, select
// the printer, and one stored 512 x 48-dot bit image (3084 bytes in all).
#include <string>

namespace kv {

std::string TestLogoBytes();

} // namespace kv
