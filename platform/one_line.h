#pragma once
// A message as one line of standard error.
#include <string>

namespace qv {

// The text on one line: every run of blanks that holds a line break or a tab
// becomes one blank; leading and trailing blanks go.
std::string OneLine(const std::string& text);

// Control characters shown escaped ("\n" as backslash n, others as "\x1b"),
// so that a name holding them can neither split a line nor steer a terminal.
// With `nonUtf8`, bytes that are no part of a UTF-8 character are escaped too.
std::string EscapeControls(const std::string& text, bool nonUtf8 = false);

} // namespace qv
