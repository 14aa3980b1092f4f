#pragma once
// Loading and saving Romburn's settings files (the own ".ini" next to the
// program, other ".ini" files and ".def" definition files).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "main_state.h"

namespace qv {

// Adds named files to the firmware list as if dropped on it.
using AddFilesFn = std::function<void(MainState&, const std::vector<std::string>&)>;

struct SettingsEnv {
    std::string programDir;
    // The firmware list's adder; when empty, AddFirmFiles below.
    AddFilesFn addFiles;
};

struct LoadOutcome {
    bool loaded = false;           // false when the file was already being loaded (lists that name each other)
    bool fileRead = false;         // the file existed and was read
    bool startupBlockRead = false;
    std::vector<int> defMismatches; // positions that failed the definition-file check
};

LoadOutcome LoadSettings(MainState& state, const std::string& path, bool startupFile, const SettingsEnv& env);
// Answers false when the file could not be written (nothing partial is left).
bool SaveSettings(const MainState& state, const std::string& path);

// The plain adder until the firmware list page takes over: a file that
// exists, with a firmware extension (".mox" only in debug mode), whose name is
// not yet listed, while the list has room (caution 53 when it is full).
void AddFirmFiles(MainState& state, const std::vector<std::string>& names);
bool IsFirmwareExtension(const std::string& path);

// Positions i < sheet where the list does not hold the i-th listed file's name.
std::vector<int> DefinitionFileMismatches(const std::vector<std::string>& files,
                                          const std::vector<std::string>& listed, int sheet);

// The boot-ID check runs only with a usable record.
bool BootIDCheckUsable(const TBootIDCheck& check, int fileCount);

// Message texts: backslash-n in the file, CR LF in memory, at any length.
std::string UnescapeMessage(const std::string& stored);
std::string EscapeMessage(const std::string& text);

// Mutex of the program's own settings file (default 1).
bool ReadMutexSetting(const std::string& ownSettingsPath);
// Writes only AutoWrite=0 into the own settings file (created when missing).
bool ResetOneShotAutoWrite(const std::string& ownSettingsPath);

std::string FilePart(const std::string& path);
std::string FolderPart(const std::string& path);
std::string LowerExtension(const std::string& path);

} // namespace qv
