#pragma once
// The run's result id turned into the process exit code: the contract with
// Kalvane, which reads the code after an unattended upload.
#include <cstdint>

namespace qv {

// The fixed mapping of the final result id (RunResult) to the exit code.
std::int32_t ExitCodeMap(std::int32_t runResult);

// The exit code of a second instance (all bits set; Linux reads it as 255).
inline constexpr int kSecondInstanceExit = -1;

// The exit code of an attended start on a machine without a display: no
// run result is 1, so it cannot be mistaken for one.
inline constexpr int kNoDisplayExit = 1;

// Linux keeps only the low 8 bits of the exit code. A mapped code whose low
// byte is 0 but that is not success would read as success there, so it
// becomes this fixed code instead ("unknown error" on Kalvane's side).
inline constexpr int kUnreadableFailureExit = 99;

// The value to hand to exit(): ExitCodeMap, then folded into 0..255 so that
// only a successful run (RunResult 0 or 100) reads as 0.
int ProcessExitStatus(std::int32_t runResult);

} // namespace qv
