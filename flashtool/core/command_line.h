#pragma once
// Romburn's command line: the text after the program name, the small getopt
// over it, and the choice of how the program starts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/comm_file.h"

namespace qv {

// The arguments after the program name, each as the shell gave it (blanks,
// tabs and backslashes in one are part of it). Taken from argv before the GUI
// toolkit removes its own options.
std::vector<std::string> CommandLineArguments(int argc, const char* const* argv);
// The text after the program name: the arguments joined by one blank each.
// The one-file start tries it as one path, so a path with blanks works unquoted.
std::string JoinCommandLine(const std::vector<std::string>& args);

// Texts of this many characters or more are not parsed as options.
inline constexpr std::size_t kMaxOptionText = 512;
inline constexpr const char* kOptionString = "c:C:b:B:p:P:n :N :l:L:u:U:e:E:t: T: ";

// The parser's state. OptPos lives here too, so a parse never inherits a
// position left over from another one.
struct TOption {
    std::int32_t OptErr = 0;
    std::int32_t OptInd = 1;
    std::int32_t OptOpt = 0;
    std::optional<std::string> OptArg;
    std::int32_t OptPos = 1;
};

void InitGetopt(TOption& opt);
// The next option character, or -1 when the options end. `args` is the token
// vector: entry 0 the empty text, the arguments after it. A blank or tab is
// never an option character, though the option string holds blanks.
int GetOpt(TOption& opt, const std::vector<std::string>& args, const std::string& optString);

// Decimal as the options read it: optional sign, digits up to the first other
// character, 0 when there are none.
std::int32_t OptionDecimal(const std::string& text);
// The dotted address of -e: four decimal parts from 0 to 255. Anything else
// (a part out of range, missing, extra or not a number) is no address: a
// silently changed one would reach another host.
std::optional<std::array<std::uint8_t, 4>> OptionAddress(const std::string& text);

// Port records of the two starts that do not read a settings file.
TCommFile MotStartRecord();
TCommFile OptionStartRecord();

// What the options of an option start asked for.
struct OptionStart {
    bool parsed = false; // false for a command-line text of kMaxOptionText characters or more
    TCommFile record = OptionStartRecord();
    bool qvPrinter = false; // -t m
    std::optional<std::string> firmwareToken;
    // The tokens after the firmware file's, which nothing reads.
    std::vector<std::string> leftoverTokens;
    // An -e whose argument is no address, as given ("-e 300.1.1.1"): the start ends.
    std::string refusedAddress;
    // The last token the options used up, and the option whose argument it
    // was (0 when it was an option itself): what to name when no file follows.
    std::string lastUsedToken;
    char lastUsedAsArgumentOf = 0;
};
// The options of the arguments after the program name, each taken as given:
// the firmware file is the argument after the options, whole.
OptionStart ParseOptions(const std::vector<std::string>& args);

enum class StartKind { NoArgument, SingleFile, Options };
// Empty text: no argument; an existing file or folder at the whole text:
// single file; anything else: options.
StartKind ChooseStart(const std::string& text, const std::function<bool(const std::string&)>& exists);

// The language at start-up: field 2 English, anything else follows the
// system's locale (field 1 gives Japanese only on a Japanese system).
std::int32_t ResolveLanguage(std::int32_t field, bool systemLocaleJapanese);
// Whether the system's default locale is Japanese (LC_ALL, LC_MESSAGES, LANG).
bool SystemLocaleIsJapanese();

} // namespace qv
