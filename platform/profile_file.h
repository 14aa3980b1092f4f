#pragma once
// Our INI ("profile") file: sections in square brackets, key=value entries,
// names compared without regard to case, every other line kept as it was.
// Reads CR LF or LF, UTF-8 or cp932; writes UTF-8 with CR LF, atomically.
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/letter_case.h"

namespace qv {

class ProfileFile {
public:
    // Values read are cut to this many bytes (on a character boundary).
    static constexpr std::size_t kMaxValue = 2047;

    ProfileFile() = default;
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}

    // Reads the file; a missing or unreadable file reads as empty (answers false).
    // Anything but a regular file is refused without waiting on it.
    bool Load();
    // Why the last Load failed: 0 after a good one, else errno (ENOENT: no
    // such file) or kNotRegularFile; OwnFileErrorText says it.
    int LoadError() const { return loadError_; }
    // The last Load found a file that is there but could not be read: a save
    // would replace it with only the keys written. A missing file is not that.
    bool Unreadable() const { return loadError_ != 0 && loadError_ != ENOENT; }
    // The last Load read a file that begins with a UTF-16 byte-order mark: text
    // this class does not decode, so none of its lines reads as a key.
    bool MarkedUtf16() const { return utf16_; }
    // Writes a temporary file beside the target and renames it over the target.
    bool Save() const;

    const std::string& Path() const { return path_; }

    bool HasSection(const std::string& section) const { return FindSection(section) != nullptr; }
    std::optional<std::string> Find(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal with optional sign, or hex after "0x", "0X" or "$"; anything
    // else (also an empty value) gives the default.
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const;
    // The integer, or 0 when it lies outside lo..hi.
    std::int32_t ReadRange(const std::string& section, const std::string& key, std::int32_t def, std::int32_t lo,
                           std::int32_t hi) const;
    // Any value other than 0 reads as 1.
    std::int32_t ReadBool(const std::string& section, const std::string& key, std::int32_t def) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
    void EraseSection(const std::string& section);

    // The lines as they will be written (without line ends).
    const std::vector<std::string>& Lines() const;
    void SetText(const std::string& text);

private:
    // One section: its header line and the lines up to the next header. The
    // lines before the first header form a section without a header.
    struct Section {
        std::string header; // "[name]" as written; empty for the lines before the first header
        std::string name;   // folded to lower case
        std::vector<std::string> lines;
        // First line of each key (folded), built on first use.
        mutable std::unordered_map<std::string, std::size_t> keys;
        mutable bool keysIndexed = false;
    };

    // The first section of that name, or nullptr: one look-up, so reading and
    // writing stay linear in the size of the file.
    Section* FindSection(const std::string& section);
    const Section* FindSection(const std::string& section) const;
    // Index of the key's line inside the section, or -1.
    long KeyLine(const Section& s, const std::string& key) const;
    void IndexSections();

    std::string path_;
    int loadError_ = 0;
    bool utf16_ = false;
    std::vector<Section> sections_ = std::vector<Section>(1);
    std::unordered_map<std::string, std::size_t> firstSection_; // folded name -> index in sections_
    mutable std::vector<std::string> lines_;
    mutable bool linesValid_ = true;
};

// Parses an integer the way the profile file reads it.
std::optional<std::int32_t> ParseProfileInteger(const std::string& text);

// A file that exists and may not be written: no write permission for us, or
// no write bit at all (a file made read-only, also when we are root).
bool IsReadOnlyFile(const std::string& path);

// Writes bytes to a temporary file in the target's folder and renames it over
// the target, so readers see the old or the new file, never a part. On failure
// errno holds the reason (EACCES for a read-only target).
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

} // namespace qv
