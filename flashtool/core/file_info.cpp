/*
 * Turns one firmware list entry into the display strings of the file property box, working from
 * the entry's stored fields alone. FileInfoTexts gathers the ten texts; for the last it calls
 * CheckEntriesText, which walks the raw check bytes in groups of item, operator and value and
 * joins a label, a comparison and any switch states. No function keeps state between calls.
 */
#include "flashtool/core/file_info.h"

#include <cstdio>

#include "flashtool/core/message_table.h"

namespace qv {
namespace {

constexpr const char* kCrLf = "\r\n";

std::string Hex2(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFFu);
    return buf;
}

bool IsRomItem(std::uint8_t item)
{
    return item >= 20 && item <= 29;
}

// Names of the switches that an entry's bits 0 upward stand for.
std::vector<const char*> SwitchNames(std::uint8_t item)
{
    // Bit 0 belongs to the first name, and the numbering runs on across items: switch 1-8 is bit 0
    // of item 31. Other items give an empty list, so the caller's switch loop does nothing.
    switch (item) {
    case 30: return {"1-1", "1-2", "1-3", "1-4", "1-5", "1-6", "1-7"};
    case 31: return {"1-8", "2-1", "2-2", "2-3", "2-4", "2-5", "2-6"};
    case 32: return {"2-7", "2-8"};
    default: return {};
    }
}

} // namespace

FileBadge FileInfoBadge(const TFirmFile& e)
{
    if (e.HasInfo06 == 1) {
        switch (e.FileType) {
        case 'R': return FileBadge::R;
        case 'B': return FileBadge::B;
        case 'M': return FileBadge::M;
        default: return FileBadge::None;
        }
    }
    return e.FileType == 'F' ? FileBadge::F : FileBadge::None;
}

std::string FileInfoCaption(const TFirmFile& e, std::int32_t language)
{
    return language == kLangJapanese ? e.FileName + "のプロパティ" : "About " + e.FileName;
}

std::string FileSizeText(std::uint32_t size)
{
    std::string digits = std::to_string(size);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three, but not at the front:
        // 1234567 (n = 7) gets one before i = 1 and i = 4.
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out + " byte";
}

std::array<std::string, kFileInfoItems> FileInfoTexts(const TFirmFile& e, std::int32_t language)
{
    std::array<std::string, kFileInfoItems> t;
    t[0] = e.Title;
    t[1] = e.FileType == 'R' ? "Boot rewrite program" : e.FileType == 'B' ? "Boot program" : "Main program";
    t[2] = e.PtrName;
    t[3] = Hex2(e.HeaderID) + " h";
    t[4] = e.VerStr;
    t[5] = e.VerID < 255 ? std::to_string(e.VerID) : std::string();
    t[6] = FileSizeText(e.FileSize);
    t[7] = language == kLangJapanese ? e.FileDateYMD : e.FileDateMDY;
    t[8] = e.FilePath;
    t[9] = CheckEntriesText(e.CheckCount, e.CheckEntries);
    return t;
}

std::string CheckEntryLabel(std::uint8_t item)
{
    // Each test relies on those above it having ruled out the lower items: 13 gives "Version Info3
    // ", 24 gives "Sub4 ROM ".
    const int i = item;
    if (i == 0)
        return "Main PtrID ";
    if (i <= 9)
        return "Main Info" + std::to_string(i) + " ";
    if (i == 10)
        return "Boot VerID ";
    if (i <= 19)
        return "Version Info" + std::to_string(i - 10) + " ";
    if (i == 20)
        return "Main ROM ";
    if (i <= 29)
        return "Sub" + std::to_string(i - 20) + " ROM ";
    if (i <= 32)
        return "DipSwitch ";
    if (i <= 39)
        return "DipSwitch " + std::to_string(i) + " ";
    return "Unknown ";
}

std::string CheckComparisonText(std::uint8_t item, std::uint8_t op, std::uint8_t value)
{
    static const char* const kOps[] = {"== ", "!= ", ">= ", "<= "};
    if (IsRomItem(item)) {
        // The top bit is dropped from a ROM size: 0x88 reads as 8MB.
        const std::string m = std::to_string(value & 0x7F) + "MB";
        switch (op) {
        case 0:
        case 1:
        case 2:
        case 3: return kOps[op] + m;
        case 4: return " & " + m + " == " + m;
        case 5: return " & " + m + " == 0";
        case 6: return ">= " + m;
        case 7: return "<= " + m;
        default: return {};
        }
    }
    const std::string hh = Hex2(value) + "h";
    switch (op) {
    case 0:
    case 1:
    case 2:
    case 3: return kOps[op] + hh;
    case 4: return " & " + hh + " == " + hh;
    case 5: return " & " + hh + " == 0";
    // Operators 6 and 7 show the value in decimal: 16 reads ">= 16" here but ">= 10h" under
    // operator 2.
    case 6: return ">= " + std::to_string(value);
    case 7: return "<= " + std::to_string(value);
    default: return {};
    }
}

std::string CheckEntriesText(std::uint32_t checkCount, const std::vector<std::uint8_t>& entries)
{
    std::string out = "Count=" + std::to_string(checkCount) + kCrLf;
    // Stops at the announced count or the last complete group, whichever comes first: count 3 with
    // 7 bytes lists two entries under "Count=3".
    for (std::size_t k = 0; k < checkCount && 3 * k + 2 < entries.size(); ++k) {
        const std::uint8_t item = entries[3 * k];
        const std::uint8_t op = entries[3 * k + 1];
        const std::uint8_t value = entries[3 * k + 2];
        out += CheckEntryLabel(item) + CheckComparisonText(item, op, value);
        const std::vector<const char*> names = SwitchNames(item);
        // The first switch continues the comparison's line; the line end after the loop then
        // leaves a blank line. Item 30 with value 5 shows 1-1 and 1-3 ON, the rest OFF.
        for (std::size_t bit = 0; bit < names.size(); ++bit)
            out += std::string("  ") + names[bit] + ((value >> bit) & 1 ? " ON" : " OFF") + kCrLf;
        out += kCrLf;
    }
    return out;
}

} // namespace qv
