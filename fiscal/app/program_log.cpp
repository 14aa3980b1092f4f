/*
 * Formats time-stamped lines and appends them to the log file, reporting only the first failure of
 * a run.
 */
#include "fiscal/app/program_log.h"

#include <cstdio>

#include "fiscal/core/file_error_text.h"
#include "platform/own_file.h"

namespace kv {

std::string ProgramLog::FormatLine(const std::tm& t, const std::string& text, int code)
{
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d %02d%02d%02d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    std::string line = stamp + text;
    if (code != 0)
        line += " (" + std::to_string(code) + ")";
    return line;
}

void ProgramLog::WriteLog(const std::string& text, int code)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const int error = qv::AppendToOwnFile(path_, FormatLine(local, text, code) + "\r\n", 0644);
    if (error == 0) {
        // Success arms the report again: fail, fail, success, fail calls OnFailure twice.
        failureReported_ = false;
        return;
    }
    // The handler runs before the flag is set, so it must not write to this log.
    if (!failureReported_ && OnFailure)
        OnFailure("Kayıt dosyasına yazılamadı: " + FileAndReason(path_, error));
    failureReported_ = true;
}

ProgramLog& Log()
{
    static ProgramLog log;
    return log;
}

} // namespace kv
