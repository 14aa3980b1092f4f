/*
 * Small helpers without shared state beyond the build's version: they pad, trim and parse text,
 * format version numbers, and split or test paths. The number parsers build on each other,
 * SubStrToInt on StrToIntOrZero and that on IsNumeric, and give 0 for bad input instead of
 * throwing.
 */
#include "fiscal/app/common.h"

#include <sys/stat.h>

namespace kv {

bool IsNumeric(const std::string& text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string PadLeft(const std::string& text, std::size_t length, char fill)
{
    if (text.size() >= length)
        return text.substr(0, length);
    return std::string(length - text.size(), fill) + text;
}

// The width is exact, not a minimum: 7 at width 3 gives "007", but 12345 at width 3 gives "123".
std::string ZeroPad(long long number, std::size_t width)
{
    return PadLeft(std::to_string(number), width, '0');
}

std::string PadRight(const std::string& text, std::size_t length, char fill)
{
    if (text.size() >= length)
        return text.substr(text.size() - length);
    return text + std::string(length - text.size(), fill);
}

long long StrToIntOrZero(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // IsNumeric accepts an empty text, so a lone sign is caught by the first test. Eighteen digits
    // always fit a long long, so stoll can't overflow; leading zeros count towards the 18.
    if (i == text.size() || text.size() - i > 18 || !IsNumeric(text.substr(i)))
        return 0;
    long long v = std::stoll(text.substr(i));
    return negative ? -v : v;
}

long long SubStrToInt(const std::string& text, std::size_t from, std::size_t count)
{
    // Keeps from - 1 from wrapping at 0 and substr from throwing past the end.
    if (from < 1 || from > text.size())
        return 0;
    return StrToIntOrZero(text.substr(from - 1, count));
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string PipesToLines(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR without an LF after it is kept.
        if (text[i] == '|')
            out += '\n';
        else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        else
            out += text[i];
    }
    return out;
}

std::string FormatVersionText(const FileVersion& v)
{
    std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + ".";
    // Release 106 gives "6" and drops the build; 99 still counts as a beta and gives "b99" with
    // the build.
    if (v.release > 99)
        return s + std::to_string(v.release - 100);
    return s + "b" + std::to_string(v.release) + "." + std::to_string(v.build);
}

const FileVersion& ProgramVersion()
{
    return qv::BuildVersion();
}

std::string GetFileVersionText(const std::string& file)
{
    if (file.empty())
        return FormatVersionText(ProgramVersion());
    return "0.0";
}

bool FileExists(const std::string& path)
{
    // A folder gives false, as does a path that stat can't reach.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace kv
