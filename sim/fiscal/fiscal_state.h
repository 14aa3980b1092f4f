#pragma once
// What the simulated fiscal printer holds. Texts are kept as the printer
// holds them: code page 857 bytes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct FiscalState {
    // Fiscal memory: 4 until a serial number is given, then 0; detail 9 blocks it.
    int fiscalMemoryState = 4;
    int fiscalMemoryDetail = 0;
    std::string serial; // 10 characters once given; empty: none
    int printerState = 0;
    // Journal: 2 (unformatted) until formatted.
    int ejState = 2;
    int ejFillPercent = 0;
    int ejNumber = 0;
    int ejSizeDigit = 1; // 16 MB shifted left by it
    // Fiscal day: the flag of the day query, and the counter pair (26, 0).
    bool dayFlag = false;
    std::int64_t dayCounter = 0;
    bool trainingMode = false;
    bool drawerOpen = false;
    bool drawerConnected = true;      // false: the drawer command goes nowhere
    std::string clock = "0101251200"; // ddmmyyhhnn as last set
    std::string softwareVersion = "R1.07";
    std::string boardVersion = "B304";
    std::array<std::string, 6> header{}; // 40 bytes each once written
    std::array<int, 6> headerAttr{};
    std::array<int, 6> vat{1800, 800, 100, 0, 9999, 9999}; // hundredths of a percent
    int headerCommits = 0;                                 // closing "301699" commands
    int vatCommits = 0;                                    // closing "4005999999" commands
    int reportsPrinted = 0;                                // journal detail reports
    std::vector<std::uint8_t> logo;                        // the stored logo command file
    int logoDownloads = 0;
    int logoPrints = 0;
    int logoTestFlag = -1; // last "401509" parameter
    int drawerOpenings = 0;
    int refreshCommands = 0; // "108801"

    // Boot-loader side, for the raw connection test.
    bool loaderMode = false;
    std::uint8_t printerId = 0x4B;
    std::string firmwareVersion = "KV4.21";
    std::string bootVersion = "BL1.3";
    std::uint8_t bootId = 0x27;
    char bootType = 'W';
};

} // namespace sim
