#pragma once
// The traffic dump PRN_DUMP.TXT: one line per drained block ('D'), frame
// sent ('W') and reply received ('R'). A dump that cannot be written is
// reported once and never stops an exchange.
#include <cstdint>
#include <functional>
#include <string>

namespace kv {

class TrafficDump {
public:
    // Relative paths are taken from the current folder, as the file always was.
    void SetPath(const std::string& path);
    const std::string& Path() const { return path_; }

    // Called once per run of failures with a Turkish text naming the file.
    std::function<void(const std::string& text)> OnFailure;

    // Appends one line; false when the file could not be written.
    bool Write(const std::uint8_t* bytes, int count, char direction);

    // The line as written (without the time stamp's clock): for tests.
    static std::string FormatLine(const std::uint8_t* bytes, int count, char direction, const std::string& stamp);
    static std::string TimeStamp();

private:
    std::string path_ = "PRN_DUMP.TXT";
    bool failureReported_ = false;
};

} // namespace kv
