#pragma once
// The Kalvane program: start-up, the main window, the event loop, shut-down.
#include <functional>
#include <string_view>

namespace kv {

// The embedded Romburn program (empty when the build has none).
std::string_view EmbeddedRomburn();

// Test hook: told each point of the start it passes, by name: "start" (the
// termination signals are caught, nothing is made yet), "folder" (the work
// folder is made, Romburn not yet written), "romburn" (start-up done),
// "windows" (the main window is built, not yet shown).
using StartStage = std::function<void(const char* stage)>;

// `romburn`: the embedded Romburn program.
int RunKalvane(int argc, char** argv, std::string_view romburn, const StartStage& reached = {});

} // namespace kv
