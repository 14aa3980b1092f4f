/*
 * Turns the events of an unattended run into prefixed text lines handed to a writer function.
 * Messages, outcomes and the program's own lines go through Emit, while Progress writes directly
 * because on a terminal it redraws an unfinished line. The two paths share progressOpen_, by which
 * Emit knows that it must end that line first. RunBegins and FileShown maintain the file that
 * About names on lines concerning a file.
 */
#include "flashtool/core/console_report.h"

#include <filesystem>

#include "flashtool/core/exit_code.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/write_display.h"
#include "platform/port_map.h"

namespace qv {

namespace {
constexpr const char* kPrefix = "Romburn: ";
constexpr std::int64_t kProgressEveryMs = 1000;
} // namespace

std::optional<std::string> PortDevice(const TCommFile& c)
{
    // The record counts COM and LPT ports from 0 and the resolvers from 1, hence the added 1; the
    // USB number is passed unchanged.
    switch (c.IF) {
    case 0: return ResolveCom(c.COMPort + 1);
    case 1: return ResolveLpt(c.LPTPort + 1);
    case 2: return ResolveQvUsb(c.USBPort);
    default: return std::nullopt;
    }
}

std::string PortText(const TCommFile& c, const std::string& openFailure)
{
    std::string text = ShowCommPortText(c).portName;
    if (const std::optional<std::string> device = PortDevice(c)) {
        // A mapped port: where the link points is what failed or worked.
        std::error_code ec;
        // With an error code, a device that is not a symbolic link raises no exception; the line
        // then shows the device path without a target.
        const auto target = std::filesystem::read_symlink(*device, ec);
        text += ": " + *device + (ec ? std::string() : " -> " + target.string());
    }
    return openFailure.empty() ? text : text + ": " + openFailure;
}

std::string OutcomeText(std::int32_t runResult, int exitStatus, std::int32_t language, const std::string& about,
                        const std::string& ownText)
{
    const bool ja = language == kLangJapanese;
    std::string text;
    // The order matters: the run's own text replaces any table text, and a zero exit status counts
    // as done before the result number is examined for a stop or a mismatch.
    if (!ownText.empty()) {
        text = (exitStatus == 0 ? "done: " : "failed: ") + OneLine(ownText);
    } else if (exitStatus == 0) {
        text = "done: "
            + (runResult == 0
                   ? std::string(ja ? "プリンタは既にすべてのファイルを持っています。何も書き込みませんでした。"
                                    : "the printer already holds every file; nothing was written.")
                   : OneLine(GetMessageText(runResult, language)));
    } else if (runResult == kIdUserStop) {
        text = "stopped: " + OneLine(GetMessageText(runResult, language));
    } else if (runResult == kIdVersionMismatch) {
        // Id 90's table text is the status text of a running write; the
        // mismatch has no table text of its own.
        text = std::string("failed: ")
            + (ja ? "書き込み後にプリンタが答えたバージョンがファイルと一致しません。"
                  : "the versions the printer reports after the write do not match the files.");
    } else {
        text = "failed: " + OneLine(GetMessageText(runResult, language));
    }
    if (!about.empty())
        text += " [" + about + "]";
    if (exitStatus == 0)
        return text + " (exit code 0)";
    return text + " (result " + std::to_string(runResult) + ", exit code " + std::to_string(exitStatus) + ")";
}

ConsoleReport::ConsoleReport(Writer write, bool terminal, Clock clock)
    : write_(std::move(write)), terminal_(terminal), clock_(std::move(clock))
{
}

void ConsoleReport::RunBegins()
{
    file_.clear();
    fileIndex_ = -1;
    // Lets the new run's first progress through without waiting out the interval. progressOpen_ is
    // deliberately not reset, since a terminal line may still need its line end.
    progressShown_ = false;
    progressText_.clear();
}

void ConsoleReport::FileShown(const std::string& path, int index)
{
    // The run shows its first file again when it ends: the file a result is
    // about is the last one it went on to.
    if (index > fileIndex_) {
        // Only a higher index is accepted, so going back to file 0 after file 2 keeps file 2. The
        // starting value of -1 lets index 0 in.
        fileIndex_ = index;
        file_ = path;
    }
}

std::string ConsoleReport::About(MessageConcern concern) const
{
    switch (concern) {
    // portText is a public member that may be unset, and calling an empty std::function would
    // throw.
    case MessageConcern::Port: return portText ? portText() : std::string();
    case MessageConcern::File: return file_;
    case MessageConcern::None: break;
    }
    return {};
}

void ConsoleReport::Message(const UnshownMessage& m)
{
    // A plain box bears the program's name, which the line already starts with.
    std::string line =
        m.caption.empty() || m.caption == "Romburn" ? OneLine(m.text) : m.caption + ": " + OneLine(m.text);
    // A subject carried by the message itself takes precedence over the one derived from its
    // concern.
    const std::string about = m.about.empty() ? About(m.concern) : m.about;
    if (!about.empty())
        line += " [" + about + "]";
    if (m.kind == BoxKind::Question)
        line += " -> Yes";
    Emit(kPrefix + line);
}

void ConsoleReport::Progress(const std::string& stage, int perMille, int overall)
{
    const std::string text = OneLine(stage) + " " + PercentText(perMille) + ", overall " + PercentText(overall);
    const std::int64_t now = clock_();
    // Compares with the last text written, not the last one received. Dropped updates are not
    // queued: after a line at 5000 ms, a change at 5900 is lost and one at 6000 is shown.
    if (text == progressText_ || (progressShown_ && now - progressAt_ < kProgressEveryMs))
        return;
    progressShown_ = true;
    progressAt_ = now;
    const std::string line = kPrefix + text;
    if (!terminal_) {
        write_(line + "\n");
    } else {
        // Blanks over what a longer earlier line left.
        std::string padded = line;
        // The earlier line's length, prefix included. If it was 39 and the new line is 35, four
        // blanks are added to cover the old tail.
        const std::size_t before = std::string(kPrefix).size() + progressText_.size();
        if (progressOpen_ && before > padded.size())
            padded += std::string(before - padded.size(), ' ');
        write_("\r" + padded);
        progressOpen_ = true;
    }
    // Updated last, because the padding above needs the length of the previous text.
    progressText_ = text;
}

void ConsoleReport::Outcome(std::int32_t runResult, int exitStatus, std::int32_t language, const std::string& about,
                            const std::string& ownText)
{
    // The caller's subject is used if given; otherwise the result number decides between port,
    // file and nothing.
    Emit(kPrefix
         + OutcomeText(runResult, exitStatus, language, about.empty() ? About(ConcernOf(runResult)) : about, ownText));
}

void ConsoleReport::Line(const std::string& text)
{
    Emit(kPrefix + text);
}

void ConsoleReport::Emit(const std::string& line)
{
    // Without this line end the text would be appended to the progress line still open on the
    // terminal.
    if (progressOpen_) {
        write_("\n");
        progressOpen_ = false;
    }
    // Texts come here on one line already: what control characters remain are from names.
    write_(EscapeControls(line) + "\n");
}

} // namespace qv
