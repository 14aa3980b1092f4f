#pragma once
// The bilingual texts of the result-id space and the one message-box function
// through which Romburn shows them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/result_ids.h"
#include "platform/host.h"

namespace qv {

// Language values: 1 Japanese, every other value English.
enum : std::int32_t { kLangSystem = 0, kLangJapanese = 1, kLangEnglish = 2 };

// The text of an id in a language; the default text for an id without entry.
std::string GetMessageText(std::int32_t id, std::int32_t language);
// Whether the table holds an entry for the id (the default text is not one).
bool HasMessageText(std::int32_t id);
// Every id of the table, ascending.
std::vector<std::int32_t> MessageIds();

std::string DefaultMessageText(std::int32_t language);

// Texts of our own that are shown through the box function but have no id.
enum class OwnText {
    SettingsNotSaved,
    // Why a settings file was left as it was: {1} the system's reason.
    SettingsNotReadBack, // the file could not be read, so a save would have lost its other keys
    SettingsNotWritten,
    AutoWriteNotReset, // the one-shot AutoWrite=2 stays in the own settings file
    HistoryChanged,    // the history file changed since the page showed it: nothing deleted
    LinkInUse,         // why a run's port is not free: another run holds it; {1} LinkHolder, or empty
    LinkHolder,        // {1} the process id of the run that holds the port
    LinkNotHeld,       // why a run's port could not be held: {1} the system's reason
    AddressInvalid,
    ArchiveUnsafe,         // an archive member would be written outside the unpack folder
    ArchiveUnreadable,     // an archive that cannot be listed or unpacked
    ArchiveTooLarge,       // an archive that would unpack to far more than any firmware
    ArchiveHistoryIgnored, // a settings file from an archive names a history file
    ArchiveNoFirmware,     // an archive that unpacked, with no firmware file in it
    ArchiveNameTwice,      // a settings file from an archive lists a name two of its members bear
    PortNotFound,          // after a port the record names that its list lacks
    NotFirmwareFile,       // a name that is there but is no firmware file (a folder, a ".txt")
    MoxDebugOnly,          // a ".mox" file outside debug mode
    ArgumentsLeftOver,     // the command line goes on after its firmware file
    // A definition file that lists no firmware file, and why.
    DefinitionUnreadable,
    DefinitionNotText, // NUL bytes, as in UTF-16
    DefinitionNoFileSection,
    DefinitionSheetNone, // Sheet outside 1 to 254
    // A settings file named on the command line that gave nothing to read.
    SettingsFileUnreadable,
    SettingsFileUtf16,
};
std::string GetOwnText(OwnText which, std::int32_t language);

// Texts of the write run that have no id. Where a text carries values, "{1}",
// "{2}"... mark where FillText puts them.
enum class RunText {
    ThisPrinter,  // the printer's name when it gave none
    SkipQuestion, // {1} the skip list, {2} the start index (no Japanese form)
    SkipRewrite,  // one skip list line: {1} the file name
    SkipBoot,
    SkipMain,
    SlowBoardVersion, // {1} the board's version
    SlowBoard,
    OldUsbDriver,       // {1} the driver's version
    RewriteDoneVersion, // {1} the firmware version
    RewriteDone,
    VersionMismatch, // {1} printer, {2} {3} target main and boot, {4} {5} after main and boot
    VersionUnchecked,
    PowerCycle,
    NoAnswerAfterRestart, // the outcome of a 90 whose printer gave no versions at all
    // The outcome of a 90 whose identification after the restart came from
    // another printer: {1} the one that answered, {2} the one written.
    OtherPrinterAfterRestart,
    PrinterIdOnly,     // {1} the printer ID in hexadecimal
    PrinterIdAndSerial // {1} the printer ID in hexadecimal, {2} its serial number
};
std::string GetRunText(RunText which, std::int32_t language);
// The text with "{n}" replaced by the n-th value (from 1); values are not rescanned.
std::string FillText(const std::string& text, const std::vector<std::string>& values);
inline std::string GetRunText(RunText which, std::int32_t language, const std::vector<std::string>& values)
{
    return FillText(GetRunText(which, language), values);
}

// Answers of the box function: 1 OK (also "no box shown"), 6 Yes, 7 No.
enum : int { kAnswerOk = 1, kAnswerYes = 6, kAnswerNo = 7 };

// A caller that asked a question treats Yes and the unattended answer as yes.
inline bool IsYesAnswer(int answer)
{
    return answer == kAnswerYes || answer == kAnswerOk;
}

std::string BoxCaption(BoxKind kind, std::int32_t language);
// The caption of the plain boxes (fixed notices).
std::string PlainBoxCaption();

// The write page's speed label and the status bar's text after a speed negotiation.
std::string SpeedLabelText(int beforeBps, int afterBps);
std::string SpeedStatusText(int beforeBps, int afterBps);

// The main window's settings that the box function reads at the moment of the call.
struct BoxSettings {
    std::int32_t AutoWrite = 0;
    std::int32_t Language = kLangEnglish;
    std::int32_t UserLevel = 0;
};

// Whether a box of this kind is shown at all under these settings.
bool BoxIsShown(BoxKind kind, const BoxSettings& settings);

// Shows the text through CurrentHost() when the rules allow and answers
// 1, 6 or 7; answers 1 when no box was shown (unattended run, user level 2).
// In an unattended run the text goes to the message sink instead.
int ShowMessageBox(const std::string& text, BoxKind kind, const BoxSettings& settings);

// The common pair: the id's text in the current language as a box of the kind.
// `about` names the file or port the message concerns, when the caller knows it.
int ShowMessageId(std::int32_t id, BoxKind kind, const BoxSettings& settings, const std::string& about = {});

// The same, with `about` on a line of its own under the text where a box
// shows it: a caution about one of several files names the file.
int ShowMessageIdNaming(std::int32_t id, BoxKind kind, const BoxSettings& settings, const std::string& about);

// A message that is never shown as a box here (a dropped file that does not
// load) but that an unattended run reports through the message sink.
void ReportUnattended(std::int32_t id, BoxKind kind, const BoxSettings& settings, const std::string& about);

} // namespace qv
