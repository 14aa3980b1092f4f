#pragma once
// Serial line settings a settings file may hold that the port sheet cannot
// show. The sheet shows 19200 bit/s with 8 data bits and one stop bit for
// each of them, and the communication test, Execute, an unattended start and
// the settings save all use the line as the sheet shows it.
namespace qv::testing_support {

struct UnshownLine {
    const char* what;
    const char* keys; // lines of the [Communication] section
};

inline constexpr UnshownLine kUnshownLines[] = {
    {"110 bit/s", "BaudRate=0\r\n"},         {"300 bit/s", "BaudRate=1\r\n"},
    {"600 bit/s", "BaudRate=2\r\n"},         {"14400 bit/s", "BaudRate=7\r\n"},
    {"56000 bit/s", "BaudRate=10\r\n"},      {"13, out of range", "BaudRate=13\r\n"},
    {"14, out of range", "BaudRate=14\r\n"}, {"one and a half stop bits", "StopBit=1\r\n"},
    {"two stop bits", "StopBit=2\r\n"},      {"seven data bits", "ByteSize=3\r\n"},
};

// What every row shows and uses: the speed list's text, the speed code, data bits and stop bits.
inline constexpr const char* kShownSpeed = "19200 bps";
inline constexpr int kShownBaudRate = 8;
inline constexpr int kShownByteSize = 4;
inline constexpr int kShownStopBit = 0;

} // namespace qv::testing_support
