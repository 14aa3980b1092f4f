#pragma once
// A port map of the test's own: QV_PORT_DIR names a private folder for the
// life of the object, and Link() maps a port name to any path.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/temp_dir.h"

namespace qv::testing_support {

class ScopedPortMap {
public:
    ScopedPortMap()
    {
        if (const char* old = ::getenv("QV_PORT_DIR"))
            previous_ = old;
        ::setenv("QV_PORT_DIR", dir_.Path().c_str(), 1);
    }
    ~ScopedPortMap()
    {
        if (previous_)
            ::setenv("QV_PORT_DIR", previous_->c_str(), 1);
        else
            ::unsetenv("QV_PORT_DIR");
    }
    ScopedPortMap(const ScopedPortMap&) = delete;
    ScopedPortMap& operator=(const ScopedPortMap&) = delete;

    // Maps a port name (COM3, LPT1...) to a path, which need not exist.
    void Link(const std::string& name, const std::string& target) const
    {
        std::error_code ec;
        std::filesystem::remove(Dir() / name, ec);
        std::filesystem::create_symlink(target, Dir() / name, ec);
    }
    std::filesystem::path Dir() const { return dir_.Path(); }
    const std::string& Path() const { return dir_.Path(); }

private:
    TempDir dir_;
    std::optional<std::string> previous_;
};

} // namespace qv::testing_support
