#pragma once
// Kalvane's general text, number and file helpers, used by every window.
#include <cstdint>
#include <string>

#include "platform/build_version.h"

namespace kv {

// True when every character is a digit 0-9; true for an empty text.
bool IsNumeric(const std::string& text);
// A shorter text gets `fill` on the left up to `length`; a longer one keeps its first `length` characters.
std::string PadLeft(const std::string& text, std::size_t length, char fill);
// PadLeft of the decimal number with '0'.
std::string ZeroPad(long long number, std::size_t width);
// A shorter text gets `fill` on the right; a longer one keeps its last `length` characters.
std::string PadRight(const std::string& text, std::size_t length, char fill);
// The decimal value, 0 when the text is not a number.
long long StrToIntOrZero(const std::string& text);
// StrToIntOrZero of at most `count` characters from position `from` (counted from 1).
long long SubStrToInt(const std::string& text, std::size_t from, std::size_t count);
// Blanks (space, tab, CR, LF) cut from both ends.
std::string Trim(const std::string& text);
// Every '|' becomes a line break; CR LF becomes LF.
std::string PipesToLines(const std::string& text);

// Version numbers of a program file.
using FileVersion = qv::VersionNumbers;
// "1.3.6" for 1.3.106.32; "1.3.b5.2" for 1.3.5.2.
std::string FormatVersionText(const FileVersion& v);
// The program's own version (empty `file`), else "0.0": Linux program files
// carry no version record, so the program's own is the build's.
std::string GetFileVersionText(const std::string& file = {});
const FileVersion& ProgramVersion();

bool FileExists(const std::string& path); // a regular file (links followed)
// The folder part with its trailing '/', or "./" for a bare name.
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);

} // namespace kv
