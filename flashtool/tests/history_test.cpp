#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "flashtool/core/history.h"
#include "flashtool/core/message_table.h"
#include "platform/device_node.h"
#include "platform/own_file.h"
#include "platform/small_disk.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

using testing_support::ReadAll;
using testing_support::SmallDisk;
using testing_support::TempDir;

std::tm At(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

// Runs `body` in `n` processes that start together; answers how many ended
// with status 0 (a process that did not end normally counts as failed).
int RunTogether(int n, const std::function<int(int)>& body)
{
    int gate[2];
    if (::pipe(gate) != 0)
        return -1;
    std::vector<pid_t> children;
    for (int i = 0; i < n; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {}
            ::_exit(body(i));
        }
        if (pid > 0)
            children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]); // every child reads the end of the pipe at once
    int passed = 0;
    for (const pid_t pid : children) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            ++passed;
    }
    return passed;
}

std::vector<std::string> LinesOf(const std::string& path)
{
    std::vector<std::string> lines;
    ReadHistoryLines(path, lines);
    return lines;
}

HistoryRecord SerialRecord()
{
    HistoryRecord r;
    r.written = true;
    r.printerName = "QV-R30F";
    r.fileName = "main.mot";
    r.portName = "COM1";
    r.portKind = 0;
    r.before.MainVersion = "1.00";
    r.before.MainID = 32;
    r.before.BootVersion = "";
    r.before.BootID = 255;
    return r;
}

TEST(History, ExampleLine)
{
    const std::string line = BuildHistoryLine(SerialRecord(), At(2006, 1, 9, 8, 5));
    EXPECT_EQ(line, "1,QV-R30F,-,main.mot,COM1,2006/01/09 08:05,01/09/2006 08:05,0,1.00,32,-,-,,");
}

TEST(History, FieldsAndInterfaceTexts)
{
    HistoryRecord r = SerialRecord();
    r.written = false;
    r.fileName = "File";
    r.printerName = "Printer, with comma\r\n";
    r.serialNumber = "SN1";
    r.before.MainVersion = "unknown";
    r.before.BootVersion = "B2";
    r.before.BootID = 7;
    r.before.InterfaceCode = 0x00015000; // the interface code alone says nothing on a serial port
    EXPECT_EQ(BuildHistoryLine(r, At(2024, 12, 31, 23, 59)),
              "0,Printer  with comma  ,SN1,File,COM1,2024/12/31 23:59,12/31/2024 23:59,0,-,32,B2,7,,");

    r.portKind = 2;
    EXPECT_EQ(HistoryInterfaceText(r), "QVUSB Ver1.50");
    r.before.InterfaceCode = 0x0A0B0C00;
    EXPECT_EQ(HistoryInterfaceText(r), "QVUSB VerB.0C");
    r.portKind = 3;
    r.netProductName = "NB-10";
    r.netSoftVersion = "2.01";
    EXPECT_EQ(HistoryInterfaceText(r), "NB-10 Ver2.01");
    r.before.InterfaceCode = 0;
    EXPECT_EQ(HistoryInterfaceText(r), "");
    // Every line splits into 14 fields, the last one empty.
    r.before.InterfaceCode = 1;
    r.netProductName = "A,B";
    const std::string line = BuildHistoryLine(r, At(2024, 1, 2, 3, 4));
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 13);
    EXPECT_EQ(line.back(), ',');
}

// The fields of one line as a CSV reader (RFC 4180) reads them: a '"' that
// opens a field quotes it up to the next lone '"'. Nothing when that quote
// does not close within the line (the reader would run on into later rows).
std::optional<std::vector<std::string>> CsvFields(const std::string& line)
{
    std::vector<std::string> fields{std::string()};
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quoted && ch == '"' && i + 1 < line.size() && line[i + 1] == '"')
            fields.back() += line[i++];
        else if (ch == '"' && (quoted || fields.back().empty()))
            quoted = !quoted;
        else if (ch == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += ch;
    }
    if (quoted)
        return std::nullopt;
    return fields;
}

// Texts from file names and from the printer may hold what a CSV reader
// takes as structure: each row still reads as one record of its 14 fields,
// the same for a CSV reader as for the history sheet.
TEST(History, EveryRowIsOneRecordOfItsFields)
{
    const struct {
        const char* name;
        std::string printer, serial, file;
        std::string printerField, serialField, fileField;
    } cases[] = {
        {"plain", "QV-R30F", "SN1", "main.mot", "QV-R30F", "SN1", "main.mot"},
        {"quote opening the file name", "QV-R30F", "SN1", "\"q.mot", "QV-R30F", "SN1", " q.mot"},
        {"quotes in the printer's texts", "\"QV\"", "S\"N1", "main.mot", " QV ", "S N1", "main.mot"},
        {"quote, comma and line break", "QV", "\"a,b\r\n", "x\",\".mot", "QV", " a b  ", "x   .mot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryRecord r = SerialRecord();
        r.printerName = c.printer;
        r.serialNumber = c.serial;
        r.fileName = c.file;
        const std::string line = BuildHistoryLine(r, At(2024, 5, 6, 7, 8));
        const auto fields = CsvFields(line);
        ASSERT_TRUE(fields.has_value()) << line;
        EXPECT_EQ(*fields,
                  (std::vector<std::string>{"1", c.printerField, c.serialField, c.fileField, "COM1", "2024/05/06 07:08",
                                            "05/06/2024 07:08", "0", "1.00", "32", "-", "-", "", ""}));
        const HistoryRow row = ParseHistoryRow(line, kLangEnglish, false);
        EXPECT_EQ(row.printer, c.printerField);
        EXPECT_EQ(row.serial, c.serialField);
        EXPECT_EQ(row.file, c.fileField);
        EXPECT_EQ(row.date, "05/06/2024 07:08");
    }
}

TEST(History, WriterAppendsAndFallsBack)
{
    TempDir dir;
    const std::string def = dir / "Romburn.csv";
    // Existing file: appended, nothing lost (also a last line without its line end).
    const std::string named = dir.Write("h.csv", "old line 1\r\nold line 2");
    HistoryWriteResult r = AppendHistoryLine(named, def, "new,");
    EXPECT_EQ(r.outcome, HistoryWrite::Appended);
    EXPECT_EQ(ReadAll(named), "old line 1\r\nold line 2\r\nnew,\r\n");
    AppendHistoryLine(named, def, "next,");
    EXPECT_EQ(ReadAll(named), "old line 1\r\nold line 2\r\nnew,\r\nnext,\r\n");

    // No name: the default file.
    r = AppendHistoryLine("", def, "a,");
    EXPECT_EQ(r.outcome, HistoryWrite::Appended);
    EXPECT_EQ(r.file, def);

    // A relative name: beside the default file (the program's), not in the current folder.
    dir.Write("runs/keep", "");
    r = AppendHistoryLine("runs/h.csv", def, "rel,");
    EXPECT_EQ(r.outcome, HistoryWrite::Appended);
    EXPECT_EQ(r.file, dir / "runs/h.csv");
    EXPECT_EQ(ReadAll(dir / "runs/h.csv"), "rel,\r\n");
    EXPECT_EQ(HistoryFilePath("/abs/h.csv", def), "/abs/h.csv");
    EXPECT_EQ(HistoryFilePath("", def), def);

    // A missing folder: appended to the default file, which becomes the history file.
    r = AppendHistoryLine(dir / "no/such/folder/h.csv", def, "b,");
    EXPECT_EQ(r.outcome, HistoryWrite::AppendedFallback);
    EXPECT_EQ(r.file, def);
    EXPECT_EQ(ReadAll(def), "a,\r\nb,\r\n");

    // Read-only: nothing written, and the default file is left alone too.
    const std::string ro = dir.Write("ro.csv", "keep\r\n");
    ::chmod(ro.c_str(), 0444);
    r = AppendHistoryLine(ro, def, "c,");
    EXPECT_EQ(r.outcome, HistoryWrite::ReadOnly);
    EXPECT_EQ(ReadAll(ro), "keep\r\n");
    EXPECT_EQ(ReadAll(def), "a,\r\nb,\r\n");

    // Neither file writable.
    r = AppendHistoryLine(dir / "no/a.csv", dir / "no/b.csv", "d,");
    EXPECT_EQ(r.outcome, HistoryWrite::Failed);
}

TEST(History, LostOrMovedLineSaysWhy)
{
    TempDir dir;
    const std::string def = dir / "Romburn.csv";
    const std::string ro = dir.Write("ro.csv", "keep\r\n");
    ::chmod(ro.c_str(), 0444);
    dir.Write("folder/keep", "");
    const std::string moved = "; the line went to the default file " + def + ".";
    const struct {
        const char* name;
        std::string file, defaultFile;
        std::string said;  // lost: empty when recorded
        std::string moved; // recorded in the default file instead: empty otherwise
    } cases[] = {
        {"recorded", dir / "h.csv", def, "", ""},
        {"missing folder", dir / "no/h.csv", def, "",
         "The history file could not be opened: No such file or directory" + moved},
        {"a folder", dir / "folder", def, "", "The history file could not be opened: Is a directory" + moved},
        {"read-only", ro, def, "The history line was not recorded: the file is read-only.", ""},
        {"missing folder, default read-only", dir / "no/h.csv", ro,
         "The history line was not recorded: No such file or directory; the default file " + ro
             + ": the file is read-only.",
         ""},
        {"default in a missing folder", "", dir / "no/b.csv",
         "The history line was not recorded: No such file or directory.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryWriteResult r = AppendHistoryLine(c.file, c.defaultFile, "x,");
        EXPECT_EQ(HistoryLineLostText(r), c.said);
        EXPECT_EQ(HistoryFallbackText(r), c.moved);
        if (!c.moved.empty()) {
            EXPECT_EQ(r.named, c.file);
        }
    }
}

// A disk that fills up in the middle of a row: the row is not left cut, with
// its first field reading as a record (the file keeps its old bytes), and the
// next append, with room again, lands whole on the old last line end.
TEST(History, ARowThatDoesNotFitLeavesTheFileAsItWas)
{
    TempDir dir;
    SmallDisk disk(dir / "disk");
    if (!disk.Mounted())
        GTEST_SKIP() << "needs a tmpfs mount: " << disk.Failure();
    const std::string row =
        "1,SIM-PRINTER,SIM0000001,fw.mot,COM1,2024/05/06 07:08,05/06/2024 07:08,0,1.00,3,B1.00,16,,";
    // 8150 bytes: the next row's first 42 bytes still fit in the last block.
    std::string old;
    while (old.size() < 8000)
        old += row + "\r\n";
    old += "0," + std::string(8150 - old.size() - 4, 'x') + "\r\n";
    ASSERT_EQ(old.size(), 8150u);
    const std::string roomy = dir / "Romburn.csv";
    // Thousands of bytes would drown a failure: its size and its end tell it.
    const auto same = [](const std::string& path, const std::string& expected) {
        const std::string now = ReadAll(path);
        if (now == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << now.size() << " bytes, not " << expected.size() << "; they end "
            << ::testing::PrintToString(now.substr(now.size() > 60 ? now.size() - 60 : 0));
    };
    const struct {
        const char* name;
        std::string file, defaultFile;
        HistoryWrite outcome;
        std::string said;
    } cases[] = {
        {"the default file", "", disk / "Romburn.csv", HistoryWrite::Failed,
         "The history line was not recorded: No space left on device."},
        {"a named file, the default on another disk", disk / "Romburn.csv", roomy, HistoryWrite::AppendedFallback, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string full = disk.Write("Romburn.csv", old);
        ASSERT_TRUE(disk.Fill());
        const HistoryWriteResult r = AppendHistoryLine(c.file, c.defaultFile, row);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(HistoryLineLostText(r), c.said);
        EXPECT_TRUE(same(full, old));

        disk.Free();
        EXPECT_EQ(AppendHistoryLine(full, roomy, row).outcome, HistoryWrite::Appended);
        EXPECT_TRUE(same(full, old + row + "\r\n"));
        ::unlink(roomy.c_str());
    }
    // A file the append would make: not left behind empty.
    ASSERT_TRUE(disk.Fill());
    EXPECT_EQ(AppendHistoryLine("", disk / "new.csv", row).outcome, HistoryWrite::Failed);
    EXPECT_FALSE(std::filesystem::exists(disk / "new.csv"));
}

// Runs that find no history file and make it at once: each one's row is
// recorded, whichever made the file.
TEST(History, RunsThatMakeTheFileAtOnceEachRecordTheirRow)
{
    TempDir dir;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string path = dir / ("Romburn" + std::to_string(round) + ".csv");
        const int recorded = RunTogether(4, [&](int i) {
            const HistoryWriteResult r = AppendHistoryLine("", path, "1,run" + std::to_string(i) + ",");
            return r.outcome == HistoryWrite::Appended && r.file == path ? 0 : 1;
        });
        EXPECT_EQ(recorded, 4);
        std::vector<std::string> lines = LinesOf(path);
        std::sort(lines.begin(), lines.end());
        ASSERT_EQ(lines, (std::vector<std::string>{"1,run0,", "1,run1,", "1,run2,", "1,run3,"}));
    }
}

// One run appends its rows while another's rows do not fit on the disk: the
// failed appends are cut back, and never over a row the first run reported
// recorded. Every row the file holds is whole.
TEST(History, AFailedAppendCutsBackOnlyItsOwnBytes)
{
    TempDir dir;
    SmallDisk disk(dir / "disk", 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "needs a tmpfs mount: " << disk.Failure();
    const std::string path = disk.Write("Romburn.csv", "1,old,\r\n");
    constexpr int kRows = 1500;
    const std::string recordedList = dir / "recorded";
    const std::string tooLong = "0," + std::string(512 * 1024, 'x') + ",";
    RunTogether(2, [&](int i) {
        if (i == 1) { // the disk is too small for this one's row, every time
            for (int n = 0; n < 300; ++n)
                if (AppendHistoryLine("", path, tooLong).outcome != HistoryWrite::Failed)
                    return 1;
            return 0;
        }
        std::string recorded;
        for (int n = 0; n < kRows; ++n) {
            const std::string row = "1,row" + std::to_string(n) + ",";
            if (AppendHistoryLine("", path, row).outcome == HistoryWrite::Appended)
                recorded += row + "\n";
        }
        std::ofstream(recordedList) << recorded;
        return 0;
    });
    std::vector<std::string> expected{"1,old,"};
    std::istringstream in(ReadAll(recordedList));
    for (std::string row; std::getline(in, row);)
        expected.push_back(row);
    EXPECT_EQ(expected.size(), kRows + 1u) << "with the other run's bytes cut back, every row fits";
    const std::vector<std::string> lines = LinesOf(path);
    // Thousands of rows would drown a failure: the first difference tells it.
    const auto differs = std::mismatch(expected.begin(), expected.end(), lines.begin(), lines.end());
    EXPECT_TRUE(differs.first == expected.end() && differs.second == lines.end())
        << lines.size() << " rows for " << expected.size() << " recorded; first difference at row "
        << differs.first - expected.begin() << ": "
        << (differs.second == lines.end() ? std::string("(none)") : differs.second->substr(0, 40));
    EXPECT_EQ(ReadAll(path).find('x'), std::string::npos) << "none of the failed rows' bytes stay";
}

// The history page's delete: the rows chosen go, rows that runs appended
// since the page read the file stay; a file that no longer starts with the
// rows shown is left as it is.
TEST(History, DeleteRemovesTheChosenRowsAndKeepsRowsAppendedSince)
{
    const std::vector<std::string> shown{"1,a,", "0,b,", "1,c,"};
    const struct {
        const char* name;
        std::string file; // the file's bytes at the delete; "-": no file
        std::vector<int> chosen;
        HistoryDelete outcome;
        std::string after; // the file's bytes after
    } cases[] = {
        {"nothing appended", "1,a,\r\n0,b,\r\n1,c,\r\n", {0, 2}, HistoryDelete::Deleted, "0,b,\r\n"},
        {"a row appended since",
         "1,a,\r\n0,b,\r\n1,c,\r\n1,d,\r\n",
         {1},
         HistoryDelete::Deleted,
         "1,a,\r\n1,c,\r\n1,d,\r\n"},
        {"the same row appended again",
         "1,a,\r\n0,b,\r\n1,c,\r\n1,c,\r\n",
         {2},
         HistoryDelete::Deleted,
         "1,a,\r\n0,b,\r\n1,c,\r\n"},
        {"chosen twice and past the end",
         "1,a,\r\n0,b,\r\n1,c,\r\n",
         {1, 1, 7, -1},
         HistoryDelete::Deleted,
         "1,a,\r\n1,c,\r\n"},
        {"another instance deleted a row",
         "1,a,\r\n1,c,\r\n1,d,\r\n",
         {0},
         HistoryDelete::Changed,
         "1,a,\r\n1,c,\r\n1,d,\r\n"},
        {"rewritten", "1,x,\r\n0,b,\r\n1,c,\r\n", {1}, HistoryDelete::Changed, "1,x,\r\n0,b,\r\n1,c,\r\n"},
        {"emptied", "", {1}, HistoryDelete::Changed, ""},
        {"gone: the rows left make it anew", "-", {1}, HistoryDelete::Deleted, "1,a,\r\n1,c,\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "Romburn.csv";
        if (c.file != "-")
            dir.Write("Romburn.csv", c.file);
        const HistoryDeleteResult r = DeleteHistoryRows(path, shown, c.chosen);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(ReadAll(path), c.after);
        std::vector<std::string> now;
        ReadHistoryLines(path, now);
        EXPECT_EQ(r.lines, now) << "the page shows the file as it is";
    }
    // A file that cannot be made or read: nothing deleted, and why.
    TempDir dir;
    const HistoryDeleteResult r = DeleteHistoryRows(dir / "no/such/folder.csv", shown, {0});
    EXPECT_EQ(r.outcome, HistoryDelete::Failed);
    EXPECT_EQ(r.reason, "No such file or directory");
}

// Deletes that replace the file while another process appends: an append
// that waited for the lock on the file before it was replaced goes into the
// file that replaced it.
TEST(History, DeletesWhileAnotherProcessAppendsLoseNoRow)
{
    TempDir dir;
    constexpr int kOld = 1000, kRows = 300;
    std::string old;
    for (int n = 0; n < kOld; ++n)
        old += "0,old" + std::to_string(n) + ",\r\n";
    const std::string path = dir.Write("Romburn.csv", old);
    const std::string last = "1,row" + std::to_string(kRows - 1) + ",";
    const int passed = RunTogether(2, [&](int i) {
        if (i == 0) {
            for (int n = 0; n < kRows; ++n)
                if (AppendHistoryLine("", path, "1,row" + std::to_string(n) + ",").outcome != HistoryWrite::Appended)
                    return 1;
            return 0;
        }
        // The page: shows the file, then deletes its first row (an old one),
        // again and again while the rows come in.
        for (int n = 0; n < kOld; ++n) {
            std::vector<std::string> shown;
            if (!ReadHistoryLines(path, shown))
                return 2;
            if (DeleteHistoryRows(path, shown, {0}).outcome == HistoryDelete::Failed)
                return 3;
            if (shown.back() == last)
                break;
        }
        return 0;
    });
    EXPECT_EQ(passed, 2);
    std::vector<std::string> lines = LinesOf(path);
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] == '0'; }),
                lines.end());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRows));
    for (int n = 0; n < kRows; ++n)
        EXPECT_EQ(lines[static_cast<std::size_t>(n)], "1,row" + std::to_string(n) + ",");
}

// A FIFO, a device or a folder where the history file should be: refused at
// once (an open of a FIFO would wait for a reader for ever), never replaced.
TEST(History, AHistoryFileThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    ::alarm(20); // a wait ends the test as a failure instead of hanging it
    TempDir dir;
    const std::string fifo = dir / "Romburn.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    HistoryWriteResult r = AppendHistoryLine("", fifo, "x,");
    EXPECT_EQ(r.outcome, HistoryWrite::Failed);
    EXPECT_EQ(HistoryLineLostText(r), "The history line was not recorded: not a regular file.");
    // A device of the test's own (or, where none can be made, a second FIFO) as the named file.
    const std::string device = dir / "null";
    if (!testing_support::MakeDeviceNode(device)) {
        ASSERT_EQ(::mkfifo(device.c_str(), 0644), 0);
    }
    r = AppendHistoryLine(device, fifo, "x,");
    EXPECT_EQ(r.outcome, HistoryWrite::Failed);
    EXPECT_EQ(r.reason, "not a regular file; the default file " + fifo + ": not a regular file");
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    std::vector<std::string> lines{"kept,"};
    int error = 0;
    EXPECT_FALSE(ReadHistoryLines(fifo, lines, &error));
    EXPECT_EQ(error, kNotRegularFile);
    EXPECT_FALSE(ReadHistoryLines(dir.Path(), lines, &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(lines, std::vector<std::string>{"kept,"});
    ::alarm(0);
}

TEST(History, DefaultPathIsAbsolute)
{
    EXPECT_EQ(DefaultHistoryPath("/opt/bench/Romburn"), "/opt/bench/Romburn.csv");
    EXPECT_EQ(DefaultHistoryPath("bin/Romburn").front(), '/');
}

TEST(History, PageRows)
{
    const std::string line = "1,QV-R30F,SN9,main.mot,COM1,2006/01/09 08:05,01/09/2006 08:05,0,1.00,32,-,-,,";
    HistoryRow en = ParseHistoryRow(line, kLangEnglish, true);
    EXPECT_TRUE(en.written);
    EXPECT_EQ(en.caption, "OK");
    EXPECT_EQ(en.printer, "QV-R30F");
    EXPECT_EQ(en.serial, "SN9");
    EXPECT_EQ(en.file, "main.mot");
    EXPECT_EQ(en.port, "COM1");
    EXPECT_EQ(en.date, "01/09/2006 08:05");
    HistoryRow ja = ParseHistoryRow(line, kLangJapanese, true);
    EXPECT_EQ(ja.caption, "○");
    EXPECT_EQ(ja.date, "2006/01/09 08:05");
    EXPECT_EQ(ParseHistoryRow("0,a", kLangJapanese, true).caption, "×");
    EXPECT_EQ(ParseHistoryRow("1 ,a", kLangEnglish, true).caption, "NG"); // exactly "1"
    EXPECT_EQ(ParseHistoryRow(line, kLangEnglish, false).caption, "");
    HistoryRow short_ = ParseHistoryRow("1,p", kLangEnglish, true);
    EXPECT_EQ(short_.file, "");
    // Only the first 255 characters count.
    const std::string longLine = "1,p,s,f," + std::string(300, 'x') + ",d1,d2";
    EXPECT_EQ(ParseHistoryRow(longLine, kLangEnglish, true).port.size(), 255u - 8u);
    EXPECT_EQ(ParseHistoryRow(longLine, kLangEnglish, true).date, "");

    EXPECT_EQ(HistoryColumnTitles(kLangEnglish),
              (std::vector<std::string>{"", "Printer name", "Serial no.", "File name", "Port", "Execute date"}));
    EXPECT_EQ(HistoryColumnTitles(kLangJapanese)[5], "書き換え日時");
    EXPECT_EQ(HistoryColumnTitles(0)[1], "Printer name");
}

// History files touched by editors: the rows read as the program wrote them.
TEST(History, MarksAndStrayLineEndsFromEditors)
{
    TempDir dir;
    const std::string line = "1,QV-R30F,SN9,main.mot,COM1,2006/01/09 08:05,01/09/2006 08:05,0,1.00,32,-,-,,";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + line + "\r\n" + line + "\r\n"},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + line + "\r\n" + line + "\r\n"},
        {"byte-order mark and a cp932 line", "\xEF\xBB\xBF" + line + "\r\n" + line + "\r\n0,\x8F\x91\x8D\x9E,\r\n"},
        {"byte-order mark at the start of a later row", line + "\r\n\xEF\xBB\xBF" + line + "\r\n"},
        {"byte-order marks on both rows", "\xEF\xBB\xBF" + line + "\r\n\xEF\xBB\xBF" + line + "\r\n"},
        {"stray CR before CR LF", line + "\r\r\n" + line + "\r\r\n"},
        {"CR alone", line + "\r" + line + "\r"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadHistoryLines(dir.Write("h.csv", c.bytes), lines)) << c.name;
        ASSERT_GE(lines.size(), 2u) << c.name;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(lines[static_cast<std::size_t>(i)], line) << c.name << ", line " << i;
            EXPECT_TRUE(ParseHistoryRow(lines[static_cast<std::size_t>(i)], kLangEnglish, true).written) << c.name;
        }
    }
}

TEST(History, PageLinesReadDeleteAndWriteBack)
{
    TempDir dir;
    // A line in cp932 ("書込") among UTF-8 lines.
    const std::string path = dir.Write("h.csv", "1,a,\r\n0,\x8F\x91\x8D\x9E,\r\n1,c,\n1,d,\r\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadHistoryLines(path, lines));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "0,書込,");
    DeleteHistoryLines(lines, {3, 1});
    EXPECT_EQ(lines, (std::vector<std::string>{"1,a,", "1,c,"}));
    ASSERT_TRUE(WriteHistoryLines(path, lines));
    EXPECT_EQ(ReadAll(path), "1,a,\r\n1,c,\r\n");
    std::vector<std::string> none;
    EXPECT_FALSE(ReadHistoryLines(dir / "missing.csv", none));
}

} // namespace
} // namespace qv
