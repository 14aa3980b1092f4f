#pragma once
// What the client read from the printer and what it is to write.
#include <array>
#include <cstdint>
#include <string>

namespace kv {

// One receipt header line: at most 40 characters and the three flags shown
// in the columns "ÇG", "ÇY" and "ÇV".
struct THeaderLine {
    std::string Text; // UTF-8
    bool AttrCG = false;
    bool AttrCY = false;
    bool AttrCV = false;
};

struct TFiscal {
    bool StatusValid = false;
    std::string FiscalSerial; // at most 10 characters; empty when none is set
    bool DrawerOpen = false;
    bool FiscalDayStarted = false;
    bool TrainingMode = false;
    std::array<THeaderLine, 6> HeaderRead{};
    std::array<THeaderLine, 6> HeaderToWrite{};
    std::array<std::int32_t, 10> VatRead{99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    std::array<std::int32_t, 6> VatToWrite{};
};

// The printer clock as `GetDateTime` reads it.
struct FiscalDateTime {
    int Day = 0;
    int Month = 0;
    int Year = 0; // 2000..2099
    int Hour = 0;
    int Minute = 0;
};

} // namespace kv
