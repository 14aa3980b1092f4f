#pragma once
// Runs the test in another current folder for the life of the object, so
// relative paths are read against a folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qv::testing_support {

class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& folder)
    {
        std::error_code ec;
        previous_ = std::filesystem::current_path(ec);
        std::filesystem::current_path(folder, ec);
        if (ec)
            ADD_FAILURE() << "cannot enter " << folder << ": " << ec.message();
    }
    ~ScopedCurrentFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::filesystem::path previous_;
};

} // namespace qv::testing_support
