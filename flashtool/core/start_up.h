#pragma once
// The start choice of the command line applied to the main window's state:
// the own settings file, one settings or firmware file, or options.
#include <optional>
#include <string>
#include <vector>

#include "flashtool/core/command_line.h"
#include "flashtool/core/main_state.h"
#include "flashtool/core/settings.h"

namespace qv {

// The program's own settings file: the program path with ".ini" for its extension.
std::string OwnSettingsPath(const std::string& programPath);

struct StartEnv {
    std::string programDir;
    std::string ownSettingsPath;
    bool systemLocaleJapanese = false;
    AddFilesFn addFiles; // the firmware list's adder; empty: AddFirmFiles
    // How a settings file's names are added (the firmware list's Env); its
    // program folder and, when empty, its adder are the two above.
    SettingsEnv listEnv{};
    // Whether a window can be seen: where none can, a start that cannot be
    // made as asked ends at once instead of turning attended.
    bool windowsShown = true;
};

// A settings file named on the command line that could not be read.
struct UnreadSettings {
    std::string file;
    OwnText what;    // can't be read, or saved as UTF-16
    std::string why; // the system's words, when it has them
};

struct StartOutcome {
    StartKind kind = StartKind::NoArgument;
    bool ownSettingsLoaded = false; // the own settings file was read at this start
    std::string definitionFile;     // the single ".def" beside the program that was loaded
    bool optionFileMissing = false; // an option start that found no firmware file
    std::string missingFileReason;  // which argument it could not use, and why
    std::string refusedAddress;     // the -e option refused as no address ("-e 300.1.1.1"): ended with 10
    std::string leftoverReason;     // what followed the firmware file, and why the start ended on it
    std::optional<UnreadSettings> unreadSettings;
};

// What a caution says of a settings file that could not be read: what, the file, why.
std::string UnreadSettingsText(const UnreadSettings& unread, std::int32_t language);

// Why an option start found no firmware file, naming the argument it could not use.
std::string MissingFirmwareReason(const OptionStart& options, std::size_t textLength, const std::string& programDir);

// Why an option start ended on the arguments after its firmware file.
std::string LeftoverReason(const OptionStart& options);

// Why an option start refused its -e option.
std::string RefusedAddressReason(const std::string& option);

// Runs once, before the event loop. Leaves WindowState, UserLevel, AutoWrite,
// Language (resolved to 1 or 2) and SaveOnExit 1 in the state. An option start
// without a usable firmware file ends unattended with RunResult 40 and a close
// request, one with an address that is none with RunResult 10: a start meant to
// write must never look like success, nor write to another printer. So does one
// whose firmware file is followed by further arguments (RunResult 40). So does an
// unattended start whose list lost a file, with the list's refusal as its
// result and the file in RunResultAbout. A settings file named on the command
// line that cannot be read is a caution where windows show; where none does,
// the start ends with 12, naming it and why.
// `args` are the arguments after the program name, each as the shell gave it:
// the one-file start tries them joined by blanks as one path, the option start
// takes each one whole.
StartOutcome ParseCommandLine(MainState& state, const std::vector<std::string>& args, const StartEnv& env);

} // namespace qv
