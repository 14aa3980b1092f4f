#pragma once
// The firmware upload through Romburn: the settings file that makes it write
// one file unattended, the start of the program and its exit code in Turkish.
#include <functional>
#include <string>
#include <vector>

#include "fiscal/app/kalvane_settings.h"

namespace kv {

class TOrvexPrinter;

// Romburn's speed index for Kalvane's BaudRate index 0..4 (6, 8, 9, 11, 12).
int RomburnSpeedIndex(int baudRate);
// The 16 lines of Upload.ini, each ended by CR LF.
std::string UploadIniText(const KalvaneSettings& s);

// The text of an exit code with its key: "Dosya formatı hatalı.  (13)".
// The key is the code in decimal, at least two digits; codes without a text
// of their own get the text of 99.
std::string GetExitCodeText(int exitCode);

// How a started program ended.
struct ChildOutcome {
    bool started = false;
    bool exited = false; // ended by exit (not by a signal)
    int exitCode = 0;    // exit status, or 128 + signal number
};

// Starts `program` with `args` (no shell) in `folder` and waits for its end,
// pumping the host meanwhile.
ChildOutcome RunProgramPumping(const std::string& program, const std::vector<std::string>& args,
                               const std::string& folder);

// bStartClick of the upload dialog after its checks: closes the printer's
// port, writes Upload.ini beside Romburn, runs it, logs, shows the outcome
// and removes Upload.ini. `onRunning(true/false)` frames the run (the
// dialog's "loading" panel). Answers true for a successful upload.
bool RunFirmwareUpload(const KalvaneSettings& s, TOrvexPrinter& printer,
                       const std::function<void(bool running)>& onRunning = {});

} // namespace kv
