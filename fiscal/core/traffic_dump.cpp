/*
 * Turns a block of bytes into one stamped line and appends it to a file. Write takes the stamp
 * from TimeStamp, lets FormatLine build the whole line and hands it over in a single append. The
 * flag failureReported_ ties the calls together: the first failure sets it, and a successful write
 * or a new path clears it.
 */
#include "fiscal/core/traffic_dump.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "fiscal/core/file_error_text.h"
#include "platform/host.h"
#include "platform/own_file.h"

namespace kv {

void TrafficDump::SetPath(const std::string& path)
{
    path_ = path;
    failureReported_ = false;
}

std::string TrafficDump::TimeStamp()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // Taken from the same `now` as the seconds, so both parts belong to one instant.
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, " %04d%02d%02d %02d%02d%02d.%03d ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

std::string TrafficDump::FormatLine(const std::uint8_t* bytes, int count, char direction, const std::string& stamp)
{
    std::string line(1, direction);
    line += stamp;
    for (int i = 0; i < count; ++i) {
        // Only these two bytes are spelled out; 02 41 03 becomes \x02A\x03, while a CR or LF in
        // the block goes in raw.
        if (bytes[i] == 0x02)
            line += "\\x02";
        else if (bytes[i] == 0x03)
            line += "\\x03";
        else
            line += static_cast<char>(bytes[i]);
    }
    line += "\r\n";
    return line;
}

bool TrafficDump::Write(const std::uint8_t* bytes, int count, char direction)
{
    const int error = qv::AppendToOwnFile(path_, FormatLine(bytes, count, direction, TimeStamp()));
    if (error == 0) {
        failureReported_ = false;
        return true;
    }
    if (!failureReported_) {
        // Set before the report goes out, so a handler that writes to the dump again cannot set
        // off a second one.
        failureReported_ = true;
        std::string text = "İletişim kayıt dosyasına yazılamadı: " + FileAndReason(path_, error);
        if (OnFailure)
            OnFailure(text);
        else
            qv::CurrentHost().DebugText(text);
    }
    return false;
}

} // namespace kv
