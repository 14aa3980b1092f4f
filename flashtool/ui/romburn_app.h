#pragma once
// Romburn's entry: single instance, windows and engine in their order, the
// command line, the event loop, and the exit code.
#include <string>

#include <functional>

#include "flashtool/core/run_driver.h"

namespace qv {

// The program file as started: argv[0] made absolute without following links
// (so a copy or link has its own settings file), else /proc/self/exe.
std::string ProgramPath(const char* argv0);

// Runs the program; answers the process exit status (0..255). `bind` supplies
// the write engine over the main window's state once the windows exist;
// without an engine an unattended start ends as a failure.
int RunRomburn(int argc, char** argv, const std::function<RunBinding(MainState&)>& bind);

} // namespace qv
