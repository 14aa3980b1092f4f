#pragma once
// Whether a display server answers where the environment says one is. The
// windowing toolkit aborts the process when it cannot reach its display, so
// a program asks first, and runs without windows or ends, when nothing answers.
#include <string>

namespace qv {

struct DisplayEnv {
    std::string display;        // DISPLAY
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string runtimeDir;     // XDG_RUNTIME_DIR, where a relative Wayland socket lives
};

DisplayEnv DisplayEnvOfProcess();

// True when an X or Wayland server accepts a connection: a local X display by
// its socket (abstract or in /tmp/.X11-unix), a remote one on TCP 6000 + n
// (bounded wait), a Wayland display by its socket.
bool DisplayReachable(const DisplayEnv& env);

// No platform chosen in QT_QPA_PLATFORM and no display that answers: the
// toolkit would abort the process on its start.
bool DisplayMissing();

} // namespace qv
