#pragma once
// An unattended run's report on standard error, one line per event: each
// message the run does not show as a box, the write's progress when no window
// can be seen, and the outcome with the exit code. A script or a service reads
// the outcome from the exit code; these lines tell a person why.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/comm_file.h"
#include "flashtool/core/message_sink.h"
#include "platform/one_line.h"

namespace qv {

// The device a serial, parallel or USB port resolves to; none for a network port.
std::optional<std::string> PortDevice(const TCommFile& comm);

// The port as a line names it: "COM1: /dev/ttyS0" for the mapped kinds, the
// address for a network port; then why it did not open, when it did not.
std::string PortText(const TCommFile& comm, const std::string& openFailure = {});

// "done: ..." or "failed: ..." with the result's text (or the run's own
// words for it, `ownText`), what it is about and the exit code.
std::string OutcomeText(std::int32_t runResult, int exitStatus, std::int32_t language, const std::string& about,
                        const std::string& ownText = {});

class ConsoleReport {
public:
    using Writer = std::function<void(const std::string&)>;
    using Clock = std::function<std::int64_t()>;

    // On a terminal the progress updates one line in place; elsewhere each
    // update is a line of its own.
    ConsoleReport(Writer write, bool terminal, Clock clock);

    // The port of the run, named on lines about the port.
    std::function<std::string()> portText;

    // A run begins: the files it has shown are forgotten.
    void RunBegins();
    // The write page shows file `index` of the run's list.
    void FileShown(const std::string& path, int index);

    void Message(const UnshownMessage& message);
    // The stage title and the two per-mille values; at most one line a second.
    void Progress(const std::string& stage, int perMille, int overall);
    // `about` names what the result is about when the run did not show it (a
    // start that ended before the write).
    void Outcome(std::int32_t runResult, int exitStatus, std::int32_t language, const std::string& about = {},
                 const std::string& ownText = {});
    // A line of the program's own.
    void Line(const std::string& text);

private:
    std::string About(MessageConcern concern) const;
    void Emit(const std::string& line);

    Writer write_;
    bool terminal_;
    Clock clock_;
    std::string file_;
    int fileIndex_ = -1;
    bool progressShown_ = false;
    std::int64_t progressAt_ = 0;
    std::string progressText_;
    bool progressOpen_ = false; // a terminal line without its line end
};

} // namespace qv
