#include "flashtool/core/history.h"

#include "flashtool/core/interface_texts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "flashtool/core/message_table.h"
#include "platform/own_file.h"
#include "platform/profile_file.h"
#include "platform/text_codec.h"

namespace qv {

namespace fs = std::filesystem;

std::string DefaultHistoryPath(const std::string& programPath)
{
    std::error_code ec;
    fs::path p = fs::absolute(programPath, ec);
    if (ec)
        p = programPath;
    p.replace_extension(".csv");
    return p.lexically_normal().string();
}

std::string HistoryField(const std::string& text)
{
    std::string out = text;
    for (char& ch : out)
        if (ch == ',' || ch == '\r' || ch == '\n' || ch == '"')
            ch = ' ';
    return out;
}

std::string HistoryDateYearFirst(const std::tm& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%02d/%02d %02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min);
    return buf;
}

std::string HistoryDateMonthFirst(const std::tm& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%d %02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour,
                  t.tm_min);
    return buf;
}

std::string HistoryVersion(const std::string& version)
{
    return (version.empty() || EqualsNoCase(version, "Unknown")) ? std::string("-") : version;
}

std::string HistoryId(std::uint8_t id)
{
    return id == 255 ? std::string("-") : std::to_string(id);
}

std::string HistoryInterfaceText(const HistoryRecord& r)
{
    if (r.before.InterfaceCode == 0)
        return {};
    if (r.portKind == 2) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "QVUSB Ver%X.%02X", (r.before.InterfaceCode >> 16) & 0xFFu,
                      (r.before.InterfaceCode >> 8) & 0xFFu);
        return buf;
    }
    if (r.portKind == 3)
        return r.netProductName + " Ver" + r.netSoftVersion;
    return {};
}

std::string BuildHistoryLine(const HistoryRecord& r, const std::tm& t)
{
    const std::string fields[] = {
        r.written ? "1" : "0",
        r.printerName,
        r.serialNumber.empty() ? std::string("-") : r.serialNumber,
        r.fileName,
        r.portName,
        HistoryDateYearFirst(t),
        HistoryDateMonthFirst(t),
        std::to_string(r.portKind),
        HistoryVersion(r.before.MainVersion),
        HistoryId(r.before.MainID),
        HistoryVersion(r.before.BootVersion),
        HistoryId(r.before.BootID),
        HistoryInterfaceText(r),
    };
    std::string line;
    for (const auto& f : fields)
        line += HistoryField(f) + ",";
    return line;
}

namespace {

enum class AppendResult { Ok, ReadOnly, Failed };

// `error` gets errno (or kNotRegularFile) of a failure. A line is appended
// whole or not at all, so no half row reads as a record; a file that does not
// end with a line end gets one first, so no line is glued to another.
AppendResult AppendTo(const std::string& path, const std::string& line, int& error)
{
    error = 0;
    if (IsReadOnlyFile(path))
        return AppendResult::ReadOnly;
    error = AppendToOwnFile(path, line + "\r\n", 0666, "\r\n");
    if (error == 0)
        return AppendResult::Ok;
    return error == EACCES && ::access(path.c_str(), F_OK) == 0 ? AppendResult::ReadOnly : AppendResult::Failed;
}

constexpr const char* kReadOnlyReason = "the file is read-only";

} // namespace

std::string HistoryFilePath(const std::string& name, const std::string& defaultName)
{
    if (name.empty())
        return defaultName;
    const fs::path p(name);
    if (p.is_absolute())
        return name;
    return (fs::path(defaultName).parent_path() / p).lexically_normal().string();
}

HistoryWriteResult AppendHistoryLine(const std::string& fileName, const std::string& defaultName,
                                     const std::string& line)
{
    HistoryWriteResult r;
    const std::string target = HistoryFilePath(fileName, defaultName);
    int error = 0;
    switch (AppendTo(target, line, error)) {
    case AppendResult::Ok:
        r.outcome = HistoryWrite::Appended;
        r.file = target;
        return r;
    case AppendResult::ReadOnly:
        r.outcome = HistoryWrite::ReadOnly;
        r.file = target;
        r.reason = kReadOnlyReason;
        return r;
    case AppendResult::Failed: break;
    }
    r.outcome = HistoryWrite::Failed;
    r.file = target;
    r.reason = OwnFileErrorText(error);
    if (target == defaultName)
        return r;
    int fallbackError = 0;
    switch (AppendTo(defaultName, line, fallbackError)) {
    case AppendResult::Ok:
        r.outcome = HistoryWrite::AppendedFallback;
        r.named = target;
        r.file = defaultName;
        return r;
    case AppendResult::ReadOnly: r.reason += "; the default file " + defaultName + ": " + kReadOnlyReason; break;
    case AppendResult::Failed:
        r.reason += "; the default file " + defaultName + ": " + OwnFileErrorText(fallbackError);
        break;
    }
    return r;
}

std::string HistoryLineLostText(const HistoryWriteResult& r)
{
    if (r.outcome != HistoryWrite::ReadOnly && r.outcome != HistoryWrite::Failed)
        return {};
    return "The history line was not recorded: " + r.reason + ".";
}

std::string HistoryFallbackText(const HistoryWriteResult& r)
{
    if (r.outcome != HistoryWrite::AppendedFallback)
        return {};
    return "The history file could not be opened: " + r.reason + "; the line went to the default file " + r.file + ".";
}

namespace {

// The lines of a history file's bytes, each decoded and without a leading byte-order mark.
std::vector<std::string> HistoryLinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::string& line : SplitLines(text)) {
        // A byte-order mark from an editor (or from a file appended to another)
        // would stick to the row's result flag: a row reads the same wherever it stands.
        line.erase(0, LeadingByteOrderMarks(line));
        // Lines are judged one by one: older lines may be in the Japanese code page.
        lines.push_back(IsValidUtf8(line) ? std::move(line) : DecodeFileText(line));
    }
    return lines;
}

std::string HistoryText(const std::vector<std::string>& lines)
{
    std::size_t size = 0;
    for (const auto& l : lines)
        size += l.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& l : lines)
        text += l + "\r\n";
    return text;
}

} // namespace

bool ReadHistoryLines(const std::string& path, std::vector<std::string>& lines, int* error)
{
    // Under the file's lock: never a row that an append is still writing.
    OwnFileLock file;
    int readError = file.Open(path, O_RDONLY);
    std::string text;
    const bool read = readError == 0 && ReadOwnFd(file.Fd(), text, readError);
    if (error)
        *error = readError;
    if (!read)
        return false;
    lines = HistoryLinesOf(text);
    return true;
}

bool WriteHistoryLines(const std::string& path, const std::vector<std::string>& lines)
{
    // A file that runs append to is replaced under its lock: an append under
    // way goes into the file before it is replaced or after, never into a
    // file already replaced.
    OwnFileLock file;
    const int error = file.Open(path, O_RDONLY);
    if (error != 0 && error != ENOENT)
        return false;
    return ReplaceOwnFile(path, HistoryText(lines)) == 0;
}

HistoryDeleteResult DeleteHistoryRows(const std::string& path, const std::vector<std::string>& shown,
                                      const std::vector<int>& chosen)
{
    HistoryDeleteResult r;
    OwnFileLock file;
    // A file that is gone holds no row a run appended: the rows left make it anew.
    int error = file.Open(path, O_RDONLY, true);
    std::string text;
    if (error == 0 && !ReadOwnFd(file.Fd(), text, error))
        error = error != 0 ? error : EIO;
    if (error != 0) {
        r.reason = OwnFileErrorText(error);
        return r;
    }
    std::vector<std::string> now = HistoryLinesOf(text);
    // Runs only ever append: the rows shown must still be the file's first rows.
    if (now.size() < shown.size() || !std::equal(shown.begin(), shown.end(), now.begin())) {
        if (!(file.Created() && now.empty())) {
            r.outcome = HistoryDelete::Changed;
            r.lines = std::move(now);
            return r;
        }
        now = shown; // the file was gone: as shown
    }
    DeleteHistoryLines(now, chosen);
    if (const int replaced = ReplaceOwnFile(path, HistoryText(now)); replaced != 0) {
        r.reason = OwnFileErrorText(replaced);
        if (file.Created())
            ::unlink(path.c_str()); // nothing is left that was not there
        return r;
    }
    r.outcome = HistoryDelete::Deleted;
    r.lines = std::move(now);
    return r;
}

HistoryRow ParseHistoryRow(const std::string& line, std::int32_t language, bool compatibilityCaptions)
{
    std::string head = line.substr(0, 255);
    while (!head.empty() && !IsValidUtf8(head))
        head.pop_back(); // never show half a character
    std::vector<std::string> f;
    std::size_t start = 0;
    while (f.size() < 8) {
        const auto comma = head.find(',', start);
        f.push_back(head.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    f.resize(8);
    HistoryRow row;
    row.written = f[0] == "1";
    if (compatibilityCaptions)
        row.caption = language == kLangJapanese ? (row.written ? "○" : "×") : (row.written ? "OK" : "NG");
    row.printer = f[1];
    row.serial = f[2];
    row.file = f[3];
    row.port = f[4];
    row.date = language == kLangJapanese ? f[5] : f[6];
    return row;
}

std::vector<std::string> HistoryColumnTitles(std::int32_t language)
{
    std::vector<std::string> titles;
    for (int column = 0; column < 6; ++column)
        titles.push_back(LookUpInterfaceText("HistoryFrame", "DDListView", TextProperty::Column, language, column));
    return titles;
}

void DeleteHistoryLines(std::vector<std::string>& lines, const std::vector<int>& indexes)
{
    // One pass: each kept line moves once, however many go.
    std::vector<bool> gone(lines.size(), false);
    for (const int i : indexes)
        if (i >= 0 && static_cast<std::size_t>(i) < lines.size())
            gone[static_cast<std::size_t>(i)] = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!gone[i]) {
            if (kept != i)
                lines[kept] = std::move(lines[i]);
            ++kept;
        }
    lines.resize(kept);
}

} // namespace qv
