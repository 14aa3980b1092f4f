#pragma once
// The Kalvane program: start-up, the main window, the event loop, shut-down.
#include <string_view>

namespace kv {

// The embedded Romburn program (empty when the build has none).
std::string_view EmbeddedRomburn();

// `romburn`: the embedded Romburn program.
int RunKalvane(int argc, char** argv, std::string_view romburn);

} // namespace kv
