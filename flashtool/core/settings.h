#pragma once
// Loading and saving Romburn's settings files (the own ".ini" next to the
// program, other ".ini" files and ".def" definition files).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "flashtool/core/main_state.h"

namespace qv {

// Adds named files to the firmware list as if dropped on it.
using AddFilesFn = std::function<void(MainState&, const std::vector<std::string>&)>;

// An archive unpacked into a folder of its own: the folder and the members'
// names below it as listed, in the archive's order ('/' between folders;
// folder members end in '/').
struct UnpackedArchive {
    std::string folder;
    std::vector<std::string> members;
};

// The member at `index` as a message names it: its name, and where another
// member is listed alike (one name written with "./", or with a control
// character shown as a caret), its place in the archive too.
std::string MemberLabel(const UnpackedArchive& archive, std::size_t index);

struct SettingsEnv {
    std::string programDir;
    // The firmware list's adder; when empty, AddFirmFiles below.
    AddFilesFn addFiles;
    // The archive the file came out of. Whoever made the archive does not
    // choose where the program appends its history (HistoryFile is ignored),
    // and a name the file lists is the archive's own member when it has one.
    std::optional<UnpackedArchive> archive{};
    // Whether a path lies where archives are unpacked: no listed name is
    // looked for there, except an archive's own member.
    std::function<bool(const std::string& path)> inUnpackFolder{};
};

struct LoadOutcome {
    bool loaded = false;   // false when the file was already being loaded (lists that name each other)
    bool fileRead = false; // the file existed and was read
    int readError = 0;     // why it was not (ProfileFile::LoadError)
    bool utf16 = false;    // it begins with a UTF-16 byte-order mark, so no line of it reads
    bool startupBlockRead = false;
    std::vector<int> defMismatches; // positions that failed the definition-file check
};

LoadOutcome LoadSettings(MainState& state, const std::string& path, bool startupFile, const SettingsEnv& env);

// Why a save left a settings file as it was.
struct SettingsSaveFailure {
    bool readBack = false; // the file is there but could not be read, so nothing was written
    int error = 0;         // errno, or kNotRegularFile (platform/own_file.h)
};
// The reason as a box or a line gives it.
std::string SettingsSaveFailureText(const SettingsSaveFailure& failure, std::int32_t language);
// A box's text for a settings file left as it was: what happened, the file, why.
std::string SettingsLeftBoxText(const std::string& what, const std::string& path, const SettingsSaveFailure& failure,
                                std::int32_t language);

// A save changes only the keys it writes: it reads the file first and keeps
// every other line. Answers false when the file was left as it was: it is
// there but could not be read back (only a missing file is made), or it could
// not be written (nothing partial is left); `failure` then says why.
bool SaveSettings(const MainState& state, const std::string& path, SettingsSaveFailure* failure = nullptr);

// Hands `add` the absolute path of each named file the firmware list may
// take: one that exists, with a firmware extension (".mox" only in debug
// mode), whose name is not yet listed. A name that finds the list full gets
// caution 53; then the walk stops, or goes on to caution each further name.
enum class FullList { Stop, CautionEach };
void ForEachListable(MainState& state, const std::vector<std::string>& names, FullList onFull,
                     const std::function<void(const std::string& path)>& add);

// The plain adder, used where no image loader is bound: it lists what
// ForEachListable hands it without reading the files, so their entries carry
// the path and name only. The program binds the firmware list's own adder
// (firm_list.h), which describes each file.
void AddFirmFiles(MainState& state, const std::vector<std::string>& names);
// The listed files' paths, in list order.
std::vector<std::string> ListedPaths(const MainState& state);
bool IsFirmwareExtension(const std::string& path);

// Positions i < sheet where the list does not hold the i-th listed file's name.
std::vector<int> DefinitionFileMismatches(const std::vector<std::string>& files, const std::vector<std::string>& listed,
                                          int sheet);

// The boot-ID check runs only with a usable record.
bool BootIDCheckUsable(const TBootIDCheck& check, int fileCount);

// Message texts: backslash-n in the file, CR LF in memory, at any length.
std::string UnescapeMessage(const std::string& stored);
std::string EscapeMessage(const std::string& text);

// Mutex of the program's own settings file (default 1); `unreadable` gets why
// a file that is there could not be read (ProfileFile::LoadError), else 0.
bool ReadMutexSetting(const std::string& ownSettingsPath, int* unreadable = nullptr);
// Writes only AutoWrite=0 into the own settings file (created when missing),
// under the same rule as SaveSettings.
bool ResetOneShotAutoWrite(const std::string& ownSettingsPath, SettingsSaveFailure* failure = nullptr);

// The file part of a name as a settings file lists it: '/' and a backslash both end
// a folder there (files written on Windows rely on it). Names of the list are
// compared by it, so a listed name and the file it found stay one name.
std::string FilePart(const std::string& name);
// A folder member of an archive's listing (its name ends in '/'): it holds nothing to list.
bool FolderMember(const std::string& member);
// Names the list takes as firmware files, as opposed to the archives and
// settings files whose own files it takes (other archive members drop out unnoticed).
bool FirmwareFileName(const std::string& path);
// Whether the list holds a file of that name, as a settings file's name reads
// (FilePart, letter case ignored): a listed name and the file it found stay one name.
bool ListsFileName(const std::vector<TFirmFile>& files, const std::string& fileName);
// Whether a listed file of the refused file's name stands in for it.
bool StoodInFor(const std::vector<TFirmFile>& files, const ListRefusal& refusal);
// The folder of a path of the file system (PathFolder: only '/' ends a folder).
std::string FolderPart(const std::string& path);
// The extension of a path of the file system, in lower case, dot included.
std::string LowerExtension(const std::string& path);

} // namespace qv
