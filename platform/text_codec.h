#pragma once
// Text read from settings and history files: UTF-8 when it is valid
// UTF-8, else the Japanese code page (cp932) that older files were written in.
#include <optional>
#include <string>
#include <vector>

namespace qv {

bool IsValidUtf8(const std::string& bytes);
// cp932 to UTF-8 through iconv; nothing when the bytes are not cp932 either.
std::optional<std::string> Cp932ToUtf8(const std::string& bytes);
// UTF-8 as is (a leading byte-order mark dropped), else cp932, else the bytes
// with every invalid sequence replaced by '?'.
std::string DecodeFileText(const std::string& bytes);

// Lines of a file's text, split at LF with a CR before it dropped (files
// come with CR LF or LF); no empty last line for a final line break.
std::vector<std::string> SplitLines(const std::string& text);

} // namespace qv
