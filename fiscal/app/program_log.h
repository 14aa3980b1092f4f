#pragma once
// The program log KALVANE.LOG: one line per entry, appended, CR LF ended:
// "yyyymmdd hhnnss " + text, and " (code)" when the code is not 0. A log
// that cannot be written is reported once and never stops an action.
#include <ctime>
#include <functional>
#include <string>

namespace kv {

class ProgramLog {
public:
    // Relative paths are taken from the current folder, as the log always was.
    void SetPath(const std::string& path) { path_ = path; }
    const std::string& Path() const { return path_; }

    void WriteLog(const std::string& text, int code = 0);

    // The line for a local time (without the line end).
    static std::string FormatLine(const std::tm& local, const std::string& text, int code);

    // Called once per run of failures with a Turkish text naming the file.
    std::function<void(const std::string& text)> OnFailure;

private:
    std::string path_ = "KALVANE.LOG";
    bool failureReported_ = false;
};

// The log of the running program (set up by start-up).
ProgramLog& Log();
inline void WriteLog(const std::string& text, int code = 0)
{
    Log().WriteLog(text, code);
}

} // namespace kv
