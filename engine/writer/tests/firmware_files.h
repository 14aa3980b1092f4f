#pragma once
// Test firmware written to a private temporary folder.
#include <filesystem>
#include <string>

#include <unistd.h>

#include "test_firmware.h"

namespace qv::testing {

class FirmwareFolder {
public:
    FirmwareFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvfwXXXXXX").string();
        if (mkdtemp(pattern.data()))
            dir_ = pattern;
    }
    ~FirmwareFolder()
    {
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }
    FirmwareFolder(const FirmwareFolder&) = delete;
    FirmwareFolder& operator=(const FirmwareFolder&) = delete;

    // Writes the firmware as `name` (".mot") and answers its path.
    std::string Write(const std::string& name, const sim::TestFirmware& fw) const
    {
        const std::string path = (dir_ / name).string();
        std::string error;
        if (!sim::WriteTestFirmware(path, fw, &error))
            return {};
        return path;
    }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

} // namespace qv::testing
