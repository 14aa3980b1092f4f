#pragma once
// What closing the main window does, decided without the window.
#include <cstdint>
#include <optional>

namespace qv {

struct CloseInput {
    bool busy = false;       // a write or check operation runs
    bool stopAgreed = false; // the answer of the stop request; read only when busy
    std::int32_t saveOnExit = 0;
    std::int32_t autoWrite = 0;
    std::int32_t runResult = 0;
    bool ownSettingsLoaded = false; // the own settings file was read at this start
    bool writeStarted = false;      // the unattended write was handed to the run step
};

struct CloseDecision {
    bool close = false;
    bool saveSettings = false;             // SaveSettings into the own settings file
    bool resetAutoWrite = false;           // AutoWrite=0 into the own settings file
    std::optional<std::int32_t> runResult; // a result to store before the exit code is taken
};

// A busy window closes only when the stop was agreed, and then touches no
// file. An unattended run closed before its write started ends as stopped
// (70), never as success. The own settings file is saved only when it was
// read at this start, so a start from another file or from options never
// overwrites it.
CloseDecision DecideClose(const CloseInput& in);

} // namespace qv
