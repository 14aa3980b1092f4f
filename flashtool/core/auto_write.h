#pragma once
// The unattended start: the start message, its one-shot gate and the run step
// that the write run plugs into.
#include <cstdint>
#include <functional>

#include "flashtool/core/main_state.h"

namespace qv {

// The start message and its parameters as the start-up posts them.
inline constexpr int kWmAutoWrite = 0x401;
inline constexpr int kAutoWriteWParam = 100;
inline constexpr int kAutoWriteLParam = 200;
// Pause between the switch to the write sheet and the start of the write.
inline constexpr int kAutoWriteDelayMs = 2000;

// Result of a run that could not happen because no write engine is bound (and
// of a failure that escaped): it has no message entry, so it shows the
// default text, and its exit code is not 0.
inline constexpr std::int32_t kIdApplicationError = 99;

// The start message's checks. Counts the message, clears SaveOnExit when it is
// the first one of an unattended start, and answers whether a write is to start.
class AutoWriteGate {
public:
    bool Accept(MainState& state, int lParam);
    int Starts() const { return starts_; }

private:
    int starts_ = 0; // only grows: a second message never starts a second write
};

// The write run: takes the state, answers the run's final id.
using RunStep = std::function<std::int32_t(MainState&)>;

// Runs the bound step (or fails with kIdApplicationError when none is bound);
// in an unattended run the final id becomes RunResult and the window is to close.
std::int32_t RunWrite(MainState& state, const RunStep& step);

} // namespace qv
