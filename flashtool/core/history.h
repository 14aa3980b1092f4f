#pragma once
// The write history: one CSV line per file result, appended to a history file
// that is never rewritten by a run, and the rows the history page shows.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "flashtool/core/ver_check_file.h"

namespace qv {

// The history file beside the program: its absolute path with ".csv".
std::string DefaultHistoryPath(const std::string& programPath);

// ',' CR and LF would split a line or shift its fields, and a '"' would open a
// quoted field for a CSV reader that runs on into the next rows: each becomes
// a blank, so every row is one record of its fields, read as it is written.
std::string HistoryField(const std::string& text);

// "yyyy/mm/dd hh:nn" and "mm/dd/yyyy hh:nn" of one moment.
std::string HistoryDateYearFirst(const std::tm& t);
std::string HistoryDateMonthFirst(const std::tm& t);

// "-" for an empty or "Unknown" version, and for an ID of 255.
std::string HistoryVersion(const std::string& version);
std::string HistoryId(std::uint8_t id);

struct HistoryRecord {
    bool written = false;       // field 1: the file was written
    std::string printerName;    // the page's printer name
    std::string serialNumber;   // "-" when empty
    std::string fileName;       // the file, or "File"
    std::string portName;       // as the page shows the port
    std::int32_t portKind = 0;  // the record's IF
    TVerCheckFile before;       // the printer before the run
    std::string netProductName; // Ethernet: the board's product and software version
    std::string netSoftVersion;
};

// The interface text: the USB driver version, or the network board's product
// and version; empty without an interface code or on other ports.
std::string HistoryInterfaceText(const HistoryRecord& r);
// The 13 fields joined by commas, with the final comma.
std::string BuildHistoryLine(const HistoryRecord& r, const std::tm& localTime);

enum class HistoryWrite {
    Appended,         // appended to the named file
    AppendedFallback, // the named file failed: appended to the default file
    ReadOnly,         // the file exists and is read-only: nothing written
    Failed,           // neither file could be written
};

struct HistoryWriteResult {
    HistoryWrite outcome = HistoryWrite::Failed;
    std::string file;   // the file written; after a fallback the new history file name
    std::string reason; // ReadOnly, Failed: why the line is not in the file; AppendedFallback: why not in `named`
    std::string named;  // AppendedFallback: the named file that could not take the line
};

// The file a history file name stands for: the default file for an empty
// name, and a relative name beside the default file (in the program's folder,
// where the default lives), whatever the current folder is.
std::string HistoryFilePath(const std::string& name, const std::string& defaultName);

// Appends one line (CR LF ended) to HistoryFilePath(fileName, defaultName).
HistoryWriteResult AppendHistoryLine(const std::string& fileName, const std::string& defaultName,
                                     const std::string& line);

// What an unattended run says when the line was lost (read-only or failed
// file); empty when it was recorded.
std::string HistoryLineLostText(const HistoryWriteResult& result);
// What an unattended run says when the named file could not take the line and
// the default file did; empty otherwise.
std::string HistoryFallbackText(const HistoryWriteResult& result);

// The lines of a history file (each UTF-8, or cp932 when a line is not UTF-8),
// each without a leading byte-order mark. Anything but a regular file is
// refused without waiting on it; `error` gets the reason (as OpenOwnFile gives it).
bool ReadHistoryLines(const std::string& path, std::vector<std::string>& lines, int* error = nullptr);
// Writes the page's lines to a file (save as), atomically.
bool WriteHistoryLines(const std::string& path, const std::vector<std::string>& lines);

enum class HistoryDelete {
    Deleted, // the chosen rows are gone; rows appended since they were shown are kept
    Changed, // the file no longer starts with the rows shown: nothing deleted
    Failed,  // the file could not be read or written
};
struct HistoryDeleteResult {
    HistoryDelete outcome = HistoryDelete::Failed;
    std::vector<std::string> lines; // Deleted: the file's lines now; Changed: as the file holds them
    std::string reason;             // Failed: why
};
// Removes the rows at `chosen` (indexes into `shown`, the lines the page read
// from the file) from the file at `path`, under its lock, keeping every row
// appended since. A file that no longer starts with `shown` (another instance
// deleted rows, or it was edited) is left as it is (Changed); a file that is
// gone is made anew from the rows left.
HistoryDeleteResult DeleteHistoryRows(const std::string& path, const std::vector<std::string>& shown,
                                      const std::vector<int>& chosen);

// One row of the history page.
struct HistoryRow {
    std::string caption; // result column
    std::string printer, serial, file, port, date;
    bool written = false; // field 1 is exactly "1"
};
// At most 255 characters, at most 8 fields; the date column by language.
HistoryRow ParseHistoryRow(const std::string& line, std::int32_t language, bool compatibilityCaptions);
// Column titles of the page by language (the first one is empty).
std::vector<std::string> HistoryColumnTitles(std::int32_t language);

// Removes the lines at the given indexes (in any order; repeats and indexes
// past the end are passed over).
void DeleteHistoryLines(std::vector<std::string>& lines, const std::vector<int>& indexes);

} // namespace qv
