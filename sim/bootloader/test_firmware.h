#pragma once
// Test firmware for the simulated printers: a Motorola S-record file with a
// header record, information records (tag 6 with kind, version and model; tag 3
// check entries; tag 1 'C' for kind 'F') and pseudo-random data that carries a
// version block (version_block.h) for the main and boot kinds.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct TestFirmware {
    char kind = 'M';              // 'M' main, 'B' boot, 'R' boot rewrite, 'F'
    std::uint8_t headerId = 0x20; // printer ID of the header record
    std::string title = "SIM TEST FIRMWARE";
    std::uint8_t verId = 1;
    std::string version = "1.00"; // tag-6 version text and version block text
    std::string model = "QV-T100";
    std::uint8_t programId = 0x03;     // main ID or boot ID in the version block
    std::optional<std::uint32_t> base; // first data address; default by kind (below)
    std::uint32_t size = 0x4000;       // data bytes
    std::uint32_t seed = 1;
    bool wide = false;                               // S3/S7 instead of S2/S8
    int recordBytes = 32;                            // data bytes per S-record line
    std::vector<std::array<std::uint8_t, 3>> checks; // tag-3 entries (item, operator, value)
    std::optional<std::uint32_t> entry;              // terminator address; default the base address
};

// Default data addresses: 'M' kMainVersionBlockAddress (0x010000), 'B' 0x000000,
// 'R' 0x100000, 'F' 0x200000.
std::uint32_t DefaultBase(char kind);

// The data bytes by address, as the flash must hold them after the write.
std::map<std::uint32_t, std::uint8_t> TestFirmwareData(const TestFirmware& fw);
// The S-record text, CR LF line ends.
std::string MakeTestFirmware(const TestFirmware& fw);
bool WriteTestFirmware(const std::string& path, const TestFirmware& fw, std::string* error = nullptr);

// The data bytes of an S-record text by address (S1/S2/S3 records; lines
// with bad hex or checksums are skipped and counted in `bad`). With
// `firmwareLayout`, record 0 (the header record) and the information records
// at 0xBFFF00 behind it are left out, as a transfer leaves them out.
std::map<std::uint32_t, std::uint8_t> SRecordData(const std::string& text, bool firmwareLayout, int* bad = nullptr);

} // namespace sim
