#pragma once
// TFirmFile: the description of one firmware file that outlives its image; the firmware list
// keeps one per file and the engine one for the file being written.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/firmware_image.h"

namespace qv {

struct TFirmFile {
    std::string FilePath;
    std::string FileName;
    std::uint32_t FileSize = 0xFFFFFFFFu;
    std::string FileExt;
    std::string FileDateYMD;
    std::string FileDateMDY;
    std::uint32_t FormatCode = 0;
    std::uint32_t TextLength = 0;
    std::uint32_t BinaryLength = 0;
    std::uint32_t RecordCount = 0;
    std::uint32_t DataStart = 0;
    std::string Title;
    std::uint8_t HeaderID = 0;
    std::uint8_t Expanded = 0;
    std::uint8_t Valid = 0;
    char FileType = 'M';
    std::uint8_t VerID = 255;
    std::string VerStr;
    std::string PtrName;
    std::uint8_t HasInfo06 = 0;
    std::uint8_t TrueMain = 0;
    std::uint32_t CheckCount = 0;
    std::vector<std::uint8_t> CheckEntries; // CheckCount entries of 3 bytes; empty when none
};

// The entry of a loaded image: its description copied, TrueMain as the loader decided it
// (1 exactly for a main program with a known version); DataStart, Expanded and Valid 0.
TFirmFile FirmFileFromImage(const TFile& image);

// The file list's fill: loads the file into a temporary image and, on result 0, copies it.
// Any other result leaves the entry at its defaults.
int LoadFirmFile(const std::string& path, TFirmFile& entry);

} // namespace qv
