/*
 * Splits an INI text into sections of verbatim lines, answers look-ups and edits on those lines,
 * and writes them back through a temporary file. SetText builds the section list and IndexSections
 * the map from folded name to first section; KeyLine adds a key index per section on first use.
 * Reads go through Find and writes through WriteString, which keeps both indexes in step with the
 * lines. Edits stay in memory until Save. Lines works from a cache that an edit marks stale, while
 * Save walks the sections itself.
 */
#include "platform/profile_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fresh_file.h"
#include "platform/own_file.h"
#include "platform/text_codec.h"

namespace qv {

namespace {

std::string_view TrimView(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string Trim(std::string_view s)
{
    return std::string(TrimView(s));
}

// Lowers ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass unchanged.
std::string Fold(std::string_view s)
{
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// "[name]" lines; answers the trimmed name.
std::optional<std::string_view> HeaderName(std::string_view line)
{
    const std::string_view t = TrimView(line);
    if (t.size() < 2 || t.front() != '[')
        return std::nullopt;
    const auto close = t.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    // The first ']' ends the name and what follows it is ignored: " [ Main ] ; old" gives "Main".
    return TrimView(t.substr(1, close - 1));
}

std::optional<std::string_view> KeyName(std::string_view line)
{
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    const std::string_view t = TrimView(line);
    // A ';' as the first visible character makes the line a comment, even when it holds a '='.
    if (t.empty() || t[0] == ';')
        return std::nullopt;
    return TrimView(line.substr(0, eq));
}

std::string CutValue(std::string v)
{
    if (v.size() <= ProfileFile::kMaxValue)
        return v;
    // v[n] is the first byte to be dropped. With a three-byte character at 2046 to 2048, v[2047]
    // is a continuation byte, so n steps back to 2046 and the whole character goes.
    std::size_t n = ProfileFile::kMaxValue;
    while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80)
        --n; // never split a UTF-8 sequence
    v.resize(n);
    return v;
}

} // namespace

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
    // A sign or prefix without digits is no number: "", "-", "0x" and "$" end here.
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
        // Tested after each digit, so value is at most 0xFFFFFFFF before the next multiplication
        // and the 64-bit arithmetic cannot wrap, however long the text is.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    // Wide arithmetic throughout: negating the smallest 32-bit value must not overflow.
    std::int64_t v = static_cast<std::int64_t>(value);
    // Decimal text must fit the signed range, which reaches one further below zero: "-2147483648"
    // passes, "2147483648" does not.
    if (base == 16)
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); // a 32-bit pattern: 0xFFFFFFFF is -1
    else if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull)
        return std::nullopt;
    if (negative)
        v = -v;
    // -0x80000000 is 2^31 here; as a pattern it is the smallest 32-bit value.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

bool ProfileFile::Load()
{
    // Emptied before the read, so a failed Load leaves no entries from an earlier one.
    SetText({});
    utf16_ = false;
    std::string bytes;
    if (!ReadOwnFile(path_, bytes, loadError_))
        return false;
    // The mark is looked for in the raw bytes, since SetText gets only the decoded text.
    utf16_ = bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0;
    SetText(DecodeFileText(bytes));
    return true;
}

void ProfileFile::SetText(const std::string& text)
{
    const std::vector<std::string_view> lines = LineViews(text);
    // Where the headers are, first: every section is then built in place once.
    std::vector<std::size_t> headers;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (HeaderName(lines[i]))
            headers.push_back(i);
    headers.push_back(lines.size());
    sections_.clear();
    sections_.reserve(headers.size());
    sections_.emplace_back(); // the lines before the first header
    sections_.back().lines.assign(lines.begin(), lines.begin() + static_cast<long>(headers.front()));
    for (std::size_t h = 0; h + 1 < headers.size(); ++h) {
        Section& s = sections_.emplace_back();
        const std::string_view header = lines[headers[h]];
        s.name = Fold(*HeaderName(header));
        s.header = header;
        s.lines.assign(lines.begin() + static_cast<long>(headers[h] + 1),
                       lines.begin() + static_cast<long>(headers[h + 1]));
    }
    IndexSections();
}

// Must run after sections are removed or rebuilt, because the map holds positions in sections_.
void ProfileFile::IndexSections()
{
    firstSection_.clear();
    // Section 0 has no header and cannot be looked up by name. emplace keeps an existing entry, so
    // of two sections with the same name the first one is found.
    for (std::size_t i = 1; i < sections_.size(); ++i)
        firstSection_.emplace(sections_[i].name, i);
    linesValid_ = false;
}

const std::vector<std::string>& ProfileFile::Lines() const
{
    if (!linesValid_) {
        lines_.clear();
        for (const Section& s : sections_) {
            if (!s.header.empty())
                lines_.push_back(s.header);
            lines_.insert(lines_.end(), s.lines.begin(), s.lines.end());
        }
        linesValid_ = true;
    }
    return lines_;
}

const ProfileFile::Section* ProfileFile::FindSection(const std::string& section) const
{
    const auto it = firstSection_.find(Fold(section));
    return it == firstSection_.end() ? nullptr : &sections_[it->second];
}

ProfileFile::Section* ProfileFile::FindSection(const std::string& section)
{
    // Casting const away is allowed here because this overload runs only on a non-const object.
    return const_cast<Section*>(static_cast<const ProfileFile*>(this)->FindSection(section));
}

// The index is built once per section and then trusted, so code that moves or adds key lines must
// update s.keys or reset keysIndexed.
long ProfileFile::KeyLine(const Section& s, const std::string& key) const
{
    if (!s.keysIndexed) {
        s.keys.clear();
        for (std::size_t i = 0; i < s.lines.size(); ++i)
            if (auto name = KeyName(s.lines[i]))
                s.keys.emplace(Fold(*name), i); // the first line of a key is the one read
        s.keysIndexed = true;
    }
    const auto it = s.keys.find(Fold(key));
    return it == s.keys.end() ? -1 : static_cast<long>(it->second);
}

std::optional<std::string> ProfileFile::Find(const std::string& section, const std::string& key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return std::nullopt;
    const long k = KeyLine(*s, key);
    if (k < 0)
        return std::nullopt;
    std::string_view value(s->lines[static_cast<std::size_t>(k)]);
    // KeyLine returns only lines with a '=', and the first one splits: "a=b=c" has the value
    // "b=c".
    value = value.substr(value.find('=') + 1);
    // A value ends at a NUL, as it does for every reader of the file, before any rule looks at it.
    value = value.substr(0, value.find('\0'));
    return CutValue(Trim(value));
}

std::string ProfileFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    auto v = Find(section, key);
    // A key that is present with an empty value gives the empty string, not the default.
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
    // The default takes the same test: with def 5 and a range of 10 to 20, a missing key reads as
    // 0.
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
    linesValid_ = false;
    Section* s = FindSection(section);
    if (!s) {
        Section fresh;
        fresh.name = Fold(section);
        fresh.header = "[" + section + "]";
        fresh.lines.push_back(key + "=" + v);
        sections_.push_back(std::move(fresh));
        // The new section is the last one, hence size() - 1. Its key index is left to KeyLine,
        // which builds it on the first look-up.
        firstSection_.emplace(sections_.back().name, sections_.size() - 1);
        return;
    }
    const long k = KeyLine(*s, key);
    if (k >= 0) {
        std::string& line = s->lines[static_cast<std::size_t>(k)];
        // The key keeps its spelling from the file, but blanks around it go: " Port = COM1"
        // becomes "Port=COM2" when COM2 is written under "port".
        line = Trim(std::string_view(line).substr(0, line.find('='))) + "=" + v;
        return;
    }
    // After the section's last non-blank line, so blank separators stay between
    // sections; only blank lines follow, so no key's line moves.
    std::size_t at = s->lines.size();
    // With the lines "a=1", "", "" this stops at 1, so the new entry goes directly below "a=1".
    while (at > 0 && TrimView(s->lines[at - 1]).empty())
        --at;
    s->lines.insert(s->lines.begin() + static_cast<long>(at), key + "=" + v);
    // KeyLine has already built the index by now, so adding this one entry keeps it complete.
    s->keys.emplace(Fold(key), at);
}

void ProfileFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void ProfileFile::EraseSection(const std::string& section)
{
    if (!FindSection(section))
        return;
    // Every section of that name goes, in one pass however many there are.
    const std::string name = Fold(section);
    // The header test spares the lines before the first header, whose name is empty too.
    std::erase_if(sections_, [&](const Section& s) { return !s.header.empty() && s.name == name; });
    IndexSections();
}

bool ProfileFile::Save() const
{
    // The length is summed first so that the text is allocated once; the 2 stands for CR LF.
    std::size_t size = 0;
    for (const Section& s : sections_) {
        size += s.header.empty() ? 0 : s.header.size() + 2;
        for (const auto& line : s.lines)
            size += line.size() + 2;
    }
    std::string text;
    text.reserve(size);
    for (const Section& s : sections_) {
        if (!s.header.empty())
            text.append(s.header).append("\r\n");
        for (const auto& line : s.lines)
            text.append(line).append("\r\n");
    }
    return WriteFileAtomically(path_, text);
}

bool IsReadOnlyFile(const std::string& path)
{
    // A missing file is not read-only, which lets WriteFileAtomically create it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // The mode bits are tested separately because access() lets root write even where no write bit
    // is set.
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool WriteFileAtomically(const std::string& target, const std::string& bytes)
{
    // A link is followed, so the file it names is replaced and the link stays.
    std::string path = target;
    // realpath fails when the target does not exist yet; the path is then used as given. Its
    // result is allocated with malloc, so it is released with free.
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    // A file made read-only by its owner is not replaced behind their back.
    if (IsReadOnlyFile(path)) {
        errno = EACCES;
        return false;
    }
    // Beside the target, because rename cannot cross file systems.
    std::string tmpl = path + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    // Keep the mode of the file replaced; a new file gets the usual mode.
    struct stat st {};
    // mkstemp makes the file with mode 0600, so the wanted mode has to be set explicitly.
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // umask can be read only by setting it, so it is put back at once. A mask of 022 gives a
        // new file 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size());
    // The data is flushed before the rename, so the target's name is not moved to contents still
    // waiting to be written.
    ok = ok && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    // Closed whether or not the steps before succeeded; a close error counts only when nothing
    // failed earlier, so the first reason is the one kept.
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        errno = error; // the caller names the step's reason, not the clean-up's
    }
    return ok;
}

} // namespace qv
