/*
 * Runs MemoryReadBack from its input fields to the finished file, with RecordingView standing in
 * for the check sheet and SimRig supplying engine, port and printer. A test changes the fields,
 * settings, view or faults first, calls Run, and then compares three accounts: what the view was
 * told, what the printer logged, and what lies in the folder. The free functions make the flash
 * content and read the resulting file back. They need no rig, so tests with another link can use
 * them as well.
 */
#pragma once
// The memory read-back over the write engine, talking to the simulated
// boot-loader printer in the same process with virtual time, and what the
// check sheet would show.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/writer/tests/sim_rig.h"
#include "engine/writer/tests/test_page.h"
#include "flashtool/core/read_back.h"
#include "flashtool/core/writer_read_back.h"
#include "platform/temp_dir.h"

namespace qv::testing_support {

// Answers the read-back from values a test sets beforehand and records what it is told. Texts and
// switches keep their last value, while proposals, progress and request lines keep the whole
// sequence.
class RecordingView : public ReadBackView {
public:
    bool ChooseFile(const std::string& proposal, std::string& path) override
    {
        proposals.push_back(proposal);
        // The path is filled in even for a cancelled choice; only the return value tells the two
        // apart.
        path = chosen;
        return !cancel;
    }
    void SetLengthText(const std::string& text) override { lengthText = text; }
    void SetRetryText(const std::string& text) override { retryText = text; }
    void SetBaudRateText(const std::string& text) override { baudText = text; }
    void SetProgress(int permille, const std::string& text) override
    {
        progress.push_back(permille);
        percent = text;
    }
    void StartClock() override { clockRunning = true; }
    void StopClock() override { clockRunning = false; }
    void SetBusy(bool on) override { busy = on; }
    bool StopFlag() override { return stop; }
    // Clears the very flag that tests set, so a test can see whether the read-back reset a stop
    // left over from before.
    void ClearStopFlag() override { stop = false; }
    void RequestLine(const std::string& text) override { requests.push_back(text); }

    std::string chosen;
    bool cancel = false;
    bool stop = false;
    std::vector<std::string> proposals;
    std::string lengthText, retryText, baudText, percent;
    std::vector<int> progress;
    bool clockRunning = false;
    bool busy = false;
    std::vector<std::string> requests;
};

// A flash pattern that differs from byte to byte and from the erased value.
inline std::vector<std::uint8_t> Pattern(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    // Gives 03, 0A, 11 and so on, modulo 256. As 7 is odd, 256 bytes in a row are all different,
    // and the pattern then repeats.
    for (std::size_t i = 0; i < n; ++i)
        v[i] = std::uint8_t(i * 7 + 3);
    return v;
}

inline std::string ReadText(const std::string& path)
{
    // Binary mode keeps CR LF as it stands in the file. A file that is not there reads as an empty
    // text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file's lines; each must end with CR LF.
inline std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            // A tail without CR LF is marked rather than dropped, so that comparisons fail
            // visibly: "A\r\nB" gives "A" and "<no CR LF>B".
            lines.push_back("<no CR LF>" + text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Entries in a folder.
inline std::size_t FilesInOrZero(const std::string& dir)
{
    std::size_t n = 0;
    std::error_code ec;
    // Subfolders count as one entry and are not entered. A folder that cannot be opened counts as
    // 0.
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         ++it)
        ++n;
    return n;
}

// srec_cmp's verdict on the data of `file` and `dump` in [from, to).
inline int CompareRange(const std::string& file, const std::string& dump, std::uint32_t from, std::uint32_t to)
{
    char range[64];
    // The end is exclusive: 0x1000 and 0x1100 compare 256 bytes. Both files are cropped alike, so
    // the header record's address and other flash content do not count. The result is 0 only when
    // the data are equal.
    std::snprintf(range, sizeof range, " -crop 0x%X 0x%X ", from, to);
    const std::string cmd = "srec_cmp '" + file + "'" + range + "'" + dump + "'" + range + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
}

// The members are built in the order they stand: page needs the base's settings, and access needs
// the engine and page, so page must stay ahead of access.
struct ReadBackRig : SimRig {
    TempDir dir;
    TestPage page{settings};
    WriterReadBack access{engine, page};
    RecordingView view;
    ReadBackFields fields;
    BoxSettings boxes;

    explicit ReadBackRig(sim::BootOptions options = {}) : SimRig(std::move(options))
    {
        settings.Negotiation = 1;
        view.chosen = dir / "out.mot";
        fields.start = "00001000";
        // Read as hexadecimal unless a test clears hexLength, so this is 256 bytes, just the
        // stretch of flash loaded below.
        fields.length = "00000100";
        fields.printerId = "29";
        fields.headerAddress = "FFFF00";
        fields.title = "AB";
        printer.Flash().Load(0x1000, Pattern(0x100));
    }

    ReadBackResult Run() { return MemoryReadBack(fields, settings, access, view, boxes); }

    std::vector<std::string> Lines() { return CrLfLines(ReadText(view.chosen)); }
    // The dump goes into the same folder as the read-back's file, so it adds one to a later count
    // of files there.
    std::string Dump() { return dir.Write("flash.mot", printer.Flash().ToSRecords()); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& b : host.boxes)
            out.push_back(b.text);
        return out;
    }
    // Start and length of every read request the printer saw.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Requests() const
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const auto& f : printer.LogOf(sim::Frame::MemoryRead)) {
            auto le = [&](int at) {
                // Puts four bytes together, lowest first: 00 10 00 00 gives 0x1000. The cast keeps
                // a byte of 0x80 or more from being extended with its sign.
                std::uint32_t v = 0;
                for (int i = 3; i >= 0; --i)
                    v = v << 8 | std::uint8_t(f.head[std::size_t(at + i)]);
                return v;
            };
            out.push_back({le(3), le(7)});
        }
        return out;
    }
    // What the printer sent as records, in order.
    std::vector<std::string> SentRecords() const
    {
        std::vector<std::string> out;
        for (const auto& f : printer.LogOf(sim::Frame::ReadRecord))
            out.push_back(f.reply);
        return out;
    }
    // The answers the program gave to the records, in order: 0x81 for an accepted one, 0x01 for a
    // refused one or to break off.
    std::vector<int> Acks() const
    {
        std::vector<int> out;
        for (const auto& f : printer.LogOf(sim::Frame::ReadAck))
            out.push_back(f.param);
        return out;
    }
    bool LeftWriteMode() const { return !printer.LogOf(sim::Frame::WriteModeExit).empty(); }
};

} // namespace qv::testing_support
