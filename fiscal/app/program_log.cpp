#include "fiscal/app/program_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/fresh_file.h"

namespace kv {

std::string ProgramLog::FormatLine(const std::tm& t, const std::string& text, int code)
{
    char stamp[64];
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
    const std::string line = FormatLine(local, text, code) + "\r\n";
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && qv::WriteAll(fd, line.data(), line.size());
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (ok) {
        failureReported_ = false;
        return;
    }
    if (!failureReported_ && OnFailure)
        OnFailure("Kayıt dosyasına yazılamadı: " + path_);
    failureReported_ = true;
}

ProgramLog& Log()
{
    static ProgramLog log;
    return log;
}

} // namespace kv
