#pragma once
// A message as one line of standard error.
#include <string>

namespace qv {

// The text on one line: every run of blanks that holds a line break or a tab
// becomes one blank; leading and trailing blanks go.
std::string OneLine(const std::string& text);

} // namespace qv
