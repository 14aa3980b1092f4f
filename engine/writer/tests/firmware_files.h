#pragma once
// Test firmware written to a private temporary folder.
#include <filesystem>
#include <string>

#include "platform/temp_dir.h"
#include "sim/bootloader/test_firmware.h"

namespace qv::testing_support {

class FirmwareFolder {
public:
    // Writes the firmware as `name` (".mot") and answers its path.
    std::string Write(const std::string& name, const sim::TestFirmware& fw) const
    {
        const std::string path = dir_ / name;
        std::string error;
        if (!sim::WriteTestFirmware(path, fw, &error))
            return {};
        return path;
    }
    std::filesystem::path Dir() const { return dir_.Path(); }

private:
    testing_support::TempDir dir_;
};

} // namespace qv::testing_support
