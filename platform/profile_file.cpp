#include "profile_file.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "fresh_file.h"
#include "text_codec.h"

namespace qv {

namespace {

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// "[name]" lines; answers the trimmed name.
std::optional<std::string> HeaderName(const std::string& line)
{
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[')
        return std::nullopt;
    const auto close = t.find(']');
    if (close == std::string::npos)
        return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

std::optional<std::string> KeyName(const std::string& line)
{
    const auto eq = line.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';')
        return std::nullopt;
    return Trim(line.substr(0, eq));
}

std::string CutValue(std::string v)
{
    if (v.size() <= ProfileFile::kMaxValue)
        return v;
    std::size_t n = ProfileFile::kMaxValue;
    while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80)
        --n; // never split a UTF-8 sequence
    v.resize(n);
    return v;
}

} // namespace

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::optional<std::int32_t> ParseProfileInteger(const std::string& raw)
{
    const std::string s = Trim(raw);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    } else if (s.compare(i, 1, "$") == 0) {
        base = 16;
        i += 1;
    }
    if (i >= s.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const char ch = s[i];
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + d;
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 16) {
        // Hex is a 32-bit pattern: 0xFFFFFFFF reads as -1.
        auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return negative ? -v : v;
    }
    if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull)
        return std::nullopt;
    const auto v = static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(negative ? -v : v);
}

bool ProfileFile::Load()
{
    lines_.clear();
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad())
        return false;
    SetText(DecodeFileText(buf.str()));
    return true;
}

void ProfileFile::SetText(const std::string& text)
{
    lines_ = SplitLines(text);
}

long ProfileFile::SectionLine(const std::string& section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        auto name = HeaderName(lines_[i]);
        if (name && EqualsNoCase(*name, section))
            return static_cast<long>(i);
    }
    return -1;
}

long ProfileFile::SectionEnd(long header) const
{
    std::size_t i = static_cast<std::size_t>(header) + 1;
    while (i < lines_.size() && !HeaderName(lines_[i]))
        ++i;
    return static_cast<long>(i);
}

long ProfileFile::KeyLine(long header, const std::string& key) const
{
    const long end = SectionEnd(header);
    for (long i = header + 1; i < end; ++i) {
        auto name = KeyName(lines_[static_cast<std::size_t>(i)]);
        if (name && EqualsNoCase(*name, key))
            return i;
    }
    return -1;
}

std::optional<std::string> ProfileFile::Find(const std::string& section, const std::string& key) const
{
    const long h = SectionLine(section);
    if (h < 0)
        return std::nullopt;
    const long k = KeyLine(h, key);
    if (k < 0)
        return std::nullopt;
    const std::string& line = lines_[static_cast<std::size_t>(k)];
    return CutValue(Trim(line.substr(line.find('=') + 1)));
}

std::string ProfileFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    auto v = Find(section, key);
    return v ? *v : def;
}

std::int32_t ProfileFile::ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const
{
    auto v = Find(section, key);
    if (!v)
        return def;
    auto n = ParseProfileInteger(*v);
    return n ? *n : def;
}

std::int32_t ProfileFile::ReadRange(const std::string& section, const std::string& key, std::int32_t def,
                                    std::int32_t lo, std::int32_t hi) const
{
    const std::int32_t v = ReadInteger(section, key, def);
    return (v < lo || v > hi) ? 0 : v;
}

std::int32_t ProfileFile::ReadBool(const std::string& section, const std::string& key, std::int32_t def) const
{
    return ReadInteger(section, key, def) != 0 ? 1 : 0;
}

void ProfileFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // A value can never carry a line end: it would split the entry.
    std::string v;
    for (char ch : value)
        v += (ch == '\r' || ch == '\n') ? ' ' : ch;
    long h = SectionLine(section);
    if (h < 0) {
        lines_.push_back("[" + section + "]");
        lines_.push_back(key + "=" + v);
        return;
    }
    const long k = KeyLine(h, key);
    if (k >= 0) {
        std::string& line = lines_[static_cast<std::size_t>(k)];
        line = Trim(line.substr(0, line.find('='))) + "=" + v;
        return;
    }
    // After the section's last non-blank line, so blank separators stay between sections.
    long at = SectionEnd(h);
    while (at > h + 1 && Trim(lines_[static_cast<std::size_t>(at - 1)]).empty())
        --at;
    lines_.insert(lines_.begin() + at, key + "=" + v);
}

void ProfileFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void ProfileFile::EraseSection(const std::string& section)
{
    for (long h; (h = SectionLine(section)) >= 0;)
        lines_.erase(lines_.begin() + h, lines_.begin() + SectionEnd(h));
}

bool ProfileFile::Save() const
{
    std::string text;
    for (const auto& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return WriteFileAtomically(path_, text);
}

bool IsReadOnlyFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool WriteFileAtomically(const std::string& target, const std::string& bytes)
{
    // A link is followed, so the file it names is replaced and the link stays.
    std::string path = target;
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    // A file made read-only by its owner is not replaced behind their back.
    if (IsReadOnlyFile(path))
        return false;
    std::string tmpl = path + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    // Keep the mode of the file replaced; a new file gets the usual mode.
    struct stat st {};
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size());
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tmpl.c_str());
    return ok;
}

} // namespace qv
