#pragma once
// Text read from settings and history files: UTF-8 when it is valid
// UTF-8, else the Japanese code page (cp932) that older files were written in.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

bool IsValidUtf8(const std::string& bytes);
// The length of the well-formed UTF-8 character that starts at `at` (1 to 4),
// or 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at);
// cp932 to UTF-8 through iconv; nothing when the bytes are not cp932 either.
std::optional<std::string> Cp932ToUtf8(const std::string& bytes);
// The UTF-8 byte-order mark that some editors put at the start of a file.
inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
// The bytes of every byte-order mark at the start (a careless tool may add a second one).
std::size_t LeadingByteOrderMarks(std::string_view text);

// A leading byte-order mark dropped, then UTF-8 as is, else cp932, else the
// bytes with every byte above 0x7F replaced by '?'.
std::string DecodeFileText(const std::string& bytes);

// Lines of a file's text. A line ends at LF, at CR LF, or at CRs with or
// without an LF after them (a stray CR before CR LF never stays in a line);
// no empty last line for a final line break.
std::vector<std::string> SplitLines(const std::string& text);
// The same lines as views into `text`.
std::vector<std::string_view> LineViews(std::string_view text);

} // namespace qv
